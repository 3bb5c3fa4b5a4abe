// File and folder choosers with the arguments and results of QFileDialog's
// static functions. One test hook can answer every chooser without showing it.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

namespace Zolvex {
namespace Gui {

class StandardDialogs
{
public:
    enum Kind { OpenFiles, OpenFile, SaveFile, ExistingDirectory };

    // What a chooser was asked to show.
    struct Request
    {
        Kind kind = OpenFile;
        QWidget* parent = nullptr;
        QString caption;
        QString folder;
        QString filter;
        QString selectedFilter;
        QFileDialog::Options options;
    };

    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter, QString* selectedFilter,
                                        QFileDialog::Options options);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter, QString* selectedFilter, QFileDialog::Options options);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter, QString* selectedFilter, QFileDialog::Options options);
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                                        QFileDialog::Options options);

    // Test hook: while set, every chooser hands its request to it instead of
    // showing a dialog; the returned paths are the user's choice (an empty
    // list: cancelled; single-path choosers take the first).
    typedef std::function<QStringList(const Request& request)> Answerer;
    static void SetTestAnswerer(Answerer answerer);
};

} // namespace Gui
} // namespace Zolvex
