#pragma once

#include <QString>

class QPixmap;

// The editor's value types that records hold by pointer (null = absent).
namespace Types {
typedef QString String;
typedef QPixmap Image;
}
