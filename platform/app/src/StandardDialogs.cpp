/*
 * Wraps the standard file and folder dialogs so tests can answer them. When a test answerer is
 * set, each call is packed into a Request and the answerer's list of paths is returned without
 * showing any dialog. The single-path calls take the first path, or an empty string when the list
 * is empty. With no answerer, the calls go straight to the matching QFileDialog static function.
 */
#include <Zolvex/Gui/StandardDialogs.h>

namespace Zolvex {
namespace Gui {

namespace {

StandardDialogs::Answerer& TestAnswerer()
{
    // A single answerer for the process, empty until SetTestAnswerer. Its bool test chooses
    // between the answerer and real dialogs.
    static StandardDialogs::Answerer answerer;
    return answerer;
}

QStringList Answer(StandardDialogs::Kind kind, QWidget* parent, const QString& caption, const QString& folder,
                   const QString& filter, const QString* selectedFilter, QFileDialog::Options options)
{
    StandardDialogs::Request request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    request.folder = folder;
    request.filter = filter;
    // The answerer sees a copy of the selected filter, so a test cannot change the caller's
    // *selectedFilter.
    request.selectedFilter = selectedFilter ? *selectedFilter : QString();
    request.options = options;
    return TestAnswerer()(request);
}

QString First(const QStringList& paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

} // namespace

void StandardDialogs::SetTestAnswerer(Answerer answerer)
{
    // Passing an empty answerer brings back the real dialogs.
    TestAnswerer() = std::move(answerer);
}

QStringList StandardDialogs::getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                              const QString& filter, QString* selectedFilter,
                                              QFileDialog::Options options)
{
    if (TestAnswerer())
        return Answer(OpenFiles, parent, caption, folder, filter, selectedFilter, options);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, selectedFilter, options);
}

QString StandardDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options)
{
    if (TestAnswerer())
        return First(Answer(OpenFile, parent, caption, folder, filter, selectedFilter, options));
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, selectedFilter, options);
}

QString StandardDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options)
{
    if (TestAnswerer())
        return First(Answer(SaveFile, parent, caption, folder, filter, selectedFilter, options));
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter, options);
}

QString StandardDialogs::getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                                              QFileDialog::Options options)
{
    if (TestAnswerer())
        return First(Answer(ExistingDirectory, parent, caption, folder, QString(), nullptr, options));
    return QFileDialog::getExistingDirectory(parent, caption, folder, options);
}

} // namespace Gui
} // namespace Zolvex
