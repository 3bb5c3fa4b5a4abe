#pragma once

#include <QMap>
#include <QString>

class QWidget;

namespace Zolvex {
namespace App {

// Prompts the program registers under a text id and shows on request.
class PromptManager
{
public:
    void RegisterPrompt(const QString& id, const QString& title, const QString& text);
    bool HasPrompt(const QString& id) const;
    // Shows the prompt modally; false for an id nobody registered.
    bool ShowPrompt(const QString& id, QWidget* parent = nullptr);

private:
    struct Prompt
    {
        QString title;
        QString text;
    };
    QMap<QString, Prompt> m_prompts;
};

} // namespace App
} // namespace Zolvex
