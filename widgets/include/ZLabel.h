#pragma once

#include <QLabel>

#include <string>

// A label that keeps its full text apart from the shown one: the shown text
// is cut at the right to the label's width, with the full text as tool tip,
// and always laid out left to right. Presses may be reported as clicked().
class ZLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString originalText READ originalText WRITE setOriginalText NOTIFY originalTextChanged)
    Q_PROPERTY(bool eliding READ isEliding WRITE setEliding)
    Q_PROPERTY(bool clickable READ isClickable WRITE setClickable)

public:
    static const std::string CLICKABLE;

    explicit ZLabel(QWidget* parent = nullptr);
    ~ZLabel() override;

    QString originalText() const;
    bool isEliding() const { return m_eliding; }
    bool isClickable() const { return m_clickable; }

    void UpdateViewText();

public slots:
    void setOriginalText(QString const& text);
    void setEliding(bool on);
    void setClickable(bool on) { m_clickable = on; }

signals:
    void clicked();
    void originalTextChanged(QString text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    QString m_viewText;
    bool m_eliding = true;
    bool m_clickable = true;
};
