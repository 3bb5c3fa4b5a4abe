/*
 * A label that wraps the text it is given in left-to-right embedding marks and shows it either
 * whole or elided at the right to fit its width. When the text is cut, the full text becomes the
 * tool tip. A press emits clicked when the label is clickable.
 */
#include "ZLabel.h"

#include <QFontMetrics>

namespace {
const QChar LEFT_TO_RIGHT_EMBEDDING(0x202A);
const QChar RIGHT_TO_LEFT_EMBEDDING(0x202B);
const QChar POP_DIRECTIONAL_FORMATTING(0x202C);
const QChar LEFT_TO_RIGHT_OVERRIDE(0x202D);
const QChar RIGHT_TO_LEFT_OVERRIDE(0x202E);
} // namespace

const std::string ZLabel::CLICKABLE = "clickable";

ZLabel::ZLabel(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
    , m_text(QStringLiteral("ZLabel"))
    , m_viewText(QStringLiteral("ZLabel"))
{
    Q_UNUSED(RIGHT_TO_LEFT_EMBEDDING);
    Q_UNUSED(LEFT_TO_RIGHT_OVERRIDE);
    Q_UNUSED(RIGHT_TO_LEFT_OVERRIDE);
    setText(m_viewText);
}

ZLabel::~ZLabel() = default;

QString ZLabel::originalText() const
{
    QString text = m_text;
    // Marks are stripped only when the text starts with an embedding mark, and then every such
    // mark and every pop mark is removed, including any inside the caller's text.
    if (!text.isEmpty() && text.at(0) == LEFT_TO_RIGHT_EMBEDDING) {
        text.remove(LEFT_TO_RIGHT_EMBEDDING);
        text.remove(POP_DIRECTIONAL_FORMATTING);
    }
    return text;
}

void ZLabel::setOriginalText(QString const& text)
{
    // The comparison ignores the marks, so setting the same text again does nothing and emits
    // nothing.
    if (originalText() == text)
        return;
    // Embed the text so that it is laid out left to right whatever it holds.
    m_text = LEFT_TO_RIGHT_EMBEDDING + text + POP_DIRECTIONAL_FORMATTING;
    UpdateViewText();
    emit originalTextChanged(text);
}

void ZLabel::UpdateViewText()
{
    if (m_eliding) {
        // The width left inside the frame on both sides; the marks are part of the elided string.
        const int w = width() - 2 * frameWidth();
        m_viewText = fontMetrics().elidedText(m_text, Qt::ElideRight, w);
        setText(m_viewText);
        setToolTip(m_viewText == m_text ? QString() : m_text);
    } else {
        setText(m_text);
        setToolTip(QString());
    }
}

void ZLabel::setEliding(bool on)
{
    if (on == m_eliding)
        return;
    m_eliding = on;
    UpdateViewText();
}

void ZLabel::mousePressEvent(QMouseEvent* event)
{
    if (m_clickable)
        emit clicked();
    QLabel::mousePressEvent(event);
}

void ZLabel::resizeEvent(QResizeEvent* event)
{
    // The text is elided again before the base handling, so the elision follows every size change.
    UpdateViewText();
    QLabel::resizeEvent(event);
}
