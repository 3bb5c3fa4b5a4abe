#pragma once

// Turns a link tag of the editor's menus ("<id>" or "<id>_SRC_<source>")
// into the web address the application knows for it.

#include <QObject>
#include <QString>

class DorunLinkResolver : public QObject
{
    Q_OBJECT
public:
    explicit DorunLinkResolver(QObject* parent = nullptr);

    QString resolveLink(QString link) const;

    // The link id and the source a tag names.
    static void split(const QString& link, std::string* id, std::string* source);
};
