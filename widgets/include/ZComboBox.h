#pragma once

#include <QComboBox>
#include <QListView>
#include <QPointer>

class ZComboBox;

// The list popup of ZComboBox: draws a menu background when the style wants
// menu-like popups and, when wide, grows to its widest row.
class AdvancedComboView : public QListView
{
public:
    AdvancedComboView(ZComboBox* owner, bool wide);
    ~AdvancedComboView() override;

    bool isWide() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    QStyleOptionViewItem viewOptions() const override;

private:
    ZComboBox* m_owner;
    bool m_wide;
};

// A combo box whose wheel handling, wide popup, eliding of the shown text and
// a fixed display text can be switched; it may open a caller's widget in place
// of its list.
class ZComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool mouseWheelEnabled READ mouseWheelEnabled WRITE setMouseWheelEnabled NOTIFY mouseWheelEnabledChanged)
    Q_PROPERTY(bool widePopupEnabled READ widePopupEnabled WRITE setWidePopupEnabled NOTIFY widePopupEnabledChanged)
    Q_PROPERTY(bool eliding READ isEliding WRITE setEliding NOTIFY elidingChanged)
    Q_PROPERTY(QString displayText READ displayText WRITE setDisplayText NOTIFY displayTextChanged)

public:
    explicit ZComboBox(QWidget* parent = nullptr);
    ~ZComboBox() override;

    bool mouseWheelEnabled() const { return m_mouseWheelEnabled; }
    bool widePopupEnabled() const { return m_widePopupEnabled; }
    bool isEliding() const { return m_eliding; }
    QString displayText() const { return m_displayText; }
    // Where an eliding box cuts a text too long to show: a folder path reads
    // best cut in the middle, so that its start and its last folder show.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    // Not owned; null switches back to the list.
    void setCustomPopup(QWidget* popup);
    QWidget* customPopup() const { return m_customPopup; }

    QSize minimumSizeHint() const override;
    void showPopup() override;
    void hidePopup() override;

public slots:
    void setMouseWheelEnabled(bool on);
    void setWidePopupEnabled(bool on);
    void setEliding(bool on);
    void setDisplayText(QString const& text);

signals:
    void mouseWheelEnabledChanged();
    void widePopupEnabledChanged();
    void elidingChanged();
    void displayTextChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void installView();

    bool m_mouseWheelEnabled = true;
    bool m_widePopupEnabled = true;
    bool m_eliding = true;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_displayText;
    QPointer<QWidget> m_customPopup;
};
