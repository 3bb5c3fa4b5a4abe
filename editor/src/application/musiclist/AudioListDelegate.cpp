/*
 * Shows each music row as an AudioWidget: createEditor builds one per index and routes its
 * requests to the model, and setEditorData makes that widget reread its row.
 */
#include "application/musiclist/AudioListDelegate.h"

#include "application/musiclist/AudioWidget.h"

AudioListDelegate::AudioListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , sizeWidget(new AudioWidget(QModelIndex(), nullptr))
{
}

AudioListDelegate::~AudioListDelegate()
{
    delete sizeWidget;
}

QSize AudioListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return sizeWidget->sizeHint();
}

QWidget* AudioListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    AudioWidget* row = new AudioWidget(index, parent);
    if (const QAbstractItemModel* model = index.model()) {
        connect(row, SIGNAL(removeRequested(QModelIndex)), model, SLOT(removeItem(QModelIndex)));
        connect(row, SIGNAL(changeRequested(QModelIndex, int, QVariant)), model,
            SLOT(changeItem(QModelIndex, int, QVariant)));
    }
    return row;
}

void AudioListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return;
    if (AudioWidget* row = qobject_cast<AudioWidget*>(editor))
        row->updateView();
}
