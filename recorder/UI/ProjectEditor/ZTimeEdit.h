// The recorder's time field: digits overwrite in place, the display format
// is the one of a list that shows the time most exactly, the width can
// shrink to the text, the wheel needs focus, Enter leaves the field.
#pragma once

#include <QStringList>
#include <QTimeEdit>

class ZTimeEdit : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(QString styleTag READ styleTag WRITE setStyleTag)
    Q_PROPERTY(QStringList displayFormatList READ displayFormatList WRITE setDisplayFormatList)

public:
    explicit ZTimeEdit(QWidget* parent = 0);

    QString styleTag() const { return m_styleTag; }
    void setStyleTag(const QString& tag);
    QStringList displayFormatList() const { return m_displayFormatList; }
    void setDisplayFormatList(const QStringList& formats);

    // Hide the base's, so that the format follows.
    void setTime(const QTime& time);
    void setMaximumTime(const QTime& time);

    void stepBy(int steps) override;

signals:
    void EnterPressed();

public slots:
    void updateStyle();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_styleTag;
    QStringList m_displayFormatList;
};
