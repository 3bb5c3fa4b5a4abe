// One-button alerts of the recorder: construct, Exec(), destroy.
#pragma once

#include <Zolvex/App/AlertBox.h>

namespace Zolvex {
namespace Pindrel {

class AlertMessage
{
public:
    virtual ~AlertMessage() {}
    virtual void Exec() = 0;
};

class AlertBoxMessage : public AlertMessage
{
public:
    // OK alone; a fixed-size dialog.
    AlertBoxMessage(int level, const QString& title, const QString& text, QWidget* parent);
    ~AlertBoxMessage() override;

    // Modal until the user closes it.
    void Exec() override;

    Zolvex::App::AlertBox& Box() { return m_box; }

private:
    Zolvex::App::AlertBox m_box;
};

} // namespace Pindrel
} // namespace Zolvex
