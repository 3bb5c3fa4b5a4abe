#pragma once

// The output folder of an export: the default folder and the history of
// folders used before, offered in an editable combo box.

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;

namespace Export {

class DestinationProvider : public QObject
{
    Q_OBJECT
public:
    explicit DestinationProvider(QObject* parent = nullptr);

    // A null box is ignored; otherwise the box is filled at once.
    void setComboBox(QComboBox* box);
    void load();
    // The chosen folder, cleaned; empty without a combo box.
    QString path() const;
    // Makes the chosen folder ready for writing. Empty when it is; otherwise
    // the reason, and only the folders made here are taken away again.
    QString createPath();
    // Remembers the chosen folder at the front of the history.
    void commit();

    const QStringList& offeredFolders() const { return folders; }

public slots:
    void browse();

private:
    QStringList folders;
    QComboBox* comboBox = nullptr;
};

} // namespace Export
