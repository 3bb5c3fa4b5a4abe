#pragma once

// The music list's delegate: every row is a live AudioWidget kept open as a
// persistent editor and wired to the model's change and remove slots.

#include <QStyledItemDelegate>

class AudioWidget;

class AudioListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit AudioListDelegate(QObject* parent = nullptr);
    ~AudioListDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    AudioWidget* sizeWidget;
};
