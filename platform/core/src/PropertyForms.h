#pragma once

// The binary and the text form of a property tree, as PropertySerializer.cpp
// describes them; each reads and writes a whole document.

#include <Zolvex/Core/PropertySerializer>

#include <string>

namespace Zolvex {
namespace Core {
namespace PropertyForms {

// Deeper trees are refused rather than risking the stack: the root is level
// one, a child one level below its parent, in both forms. The writers refuse
// what the readers would.
const int kMaxDepth = 200;

[[noreturn]] void ThrowIO(const std::string& description);

void WriteBinaryDocument(std::string& out, const Property& root);
Property ReadBinaryDocument(const std::string& data);
bool HasBinaryMagic(const std::string& data);

void WriteTextDocument(std::string& out, const Property& root);
Property ReadTextDocument(const std::string& data);

} // namespace PropertyForms
} // namespace Core
} // namespace Zolvex
