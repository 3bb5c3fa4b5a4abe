/*
 * Runs one conversion at a time through a MacConverter and turns its notifications into the
 * ProcessConvertationStatus and ProcessConvertationProgress signals. StartConvertation picks a
 * free output name, opens it as a ReplacingFile so the converter writes under a temporary name,
 * and hands file data and preset settings to the converter. HandleStatusNotification, called from
 * the worker thread, commits or drops that file once status 3 or 4 arrives. The output path, the
 * requested path, the pending file and the error text are shared by these two paths and kept under
 * m_pathMutex, while m_state is atomic and read by IsConverting.
 */
#include "Converter/MacConverterWrapper.h"

#include "Converter/ConvertationSettingsMapping.h"
#include "Utils/PathUtils.h"

#include <Zolvex/Core/ReplacingFile>

#include <QFile>
#include <QFileInfo>

namespace Zolvex {
namespace Pindrel {

using Core::Property;

namespace {
// Gives an empty string when the key is missing or has no value, so an absent file name or path
// goes on as an empty string.
std::string Text(const Property& settings, const char* name)
{
    const Property::const_iterator it = settings.FindChild(name);
    return it != settings.end() && it->HasValue() ? it->GetString() : std::string();
}
} // namespace

MacConverterWrapper::MacConverterWrapper(const std::string& programPath)
    : QObject(nullptr), m_converter(new MacConverter(programPath))
{
    m_converter->SetConvertationNotificationHandler(this);
    m_state = 0;
}

MacConverterWrapper::~MacConverterWrapper()
{
    // Clearing the handler first keeps the converter's last notifications away from an object
    // being destroyed; Join then waits for the converter to finish.
    m_converter->SetConvertationNotificationHandler(nullptr);
    m_converter->StopConvertation();
    m_converter->Join();
    // What a stopped converter left under the temporary name goes with it.
    m_output.reset();
}

void MacConverterWrapper::StartConvertation(const Property& fileSettings,
                                            const boost::intrusive_ptr<Conf::IPreset>& preset)
{
    Property arguments("arguments");
    Property fileData("fileData");
    fileData.SetChildT<std::string>("videoFileName", Text(fileSettings, "videoFileName"));
    fileData.SetChildT<std::string>("audioFileName", Text(fileSettings, "audioFileName"));
    arguments.Add(fileData);

    const QString requested = QString::fromUtf8(Text(fileSettings, "outputPath").c_str());
    QString path = requested;
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        path = FirstFreeNumberedPath(path);
    // A report of an earlier run must not complete this one's output.
    m_converter->StopConvertation();
    // Join waits until the earlier run's worker is done, so no late notification of it can see the
    // new m_output set below.
    m_converter->Join();
    // The converter writes beside the output file, which appears only when
    // the conversion is complete.
    std::unique_ptr<Core::ReplacingFile> output;
    std::string error;
    try {
        output.reset(new Core::ReplacingFile(ioPath(QFile::encodeName(path).toStdString())));
    } catch (const boost::exception& e) {
        error = GetDescription(e);
    }
    std::string written;
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_outputFilePath = path;
        m_numberedFrom = requested;
        m_output = std::move(output);
        m_errorText = error;
        written = m_output ? m_output->GetPath().utf8string() : std::string();
    }
    // An empty written path means the ReplacingFile could not be made. Status 4 is then emitted at
    // once from this thread, and GetErrorText returns the description caught above.
    if (written.empty()) {
        m_state = 4;
        emit ProcessConvertationStatus(4);
        return;
    }
    // Without a preset the converter gets a settings node that holds only the output file. The
    // node is renamed so that both branches yield the same name.
    Property settings = preset ? CreateConvertationSettingsDictionary(*preset) : Property("convertationSettings");
    settings.SetName("convertationSettings");
    settings.SetChildT<std::string>("outputfile", written);
    arguments.Add(settings);

    // State 1 is the only value IsConverting reports as running.
    m_state = 1;
    m_converter->StartConvertation(arguments);
}

void MacConverterWrapper::StopConvertation()
{
    m_state = 0;
    m_converter->StopConvertation();
}

bool MacConverterWrapper::IsConverting()
{
    return m_state == 1;
}

std::string MacConverterWrapper::GetOutputFilePath() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return m_outputFilePath.toUtf8().toStdString();
}

std::string MacConverterWrapper::GetErrorText() const
{
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        // An error from making or committing the output takes precedence over the converter's own
        // text.
        if (!m_errorText.empty())
            return m_errorText;
    }
    return m_converter->GetErrorText();
}

void MacConverterWrapper::HandleStatusNotification(int status)
{
    // On status 3 the pending file is committed under the first free numbered name. On status 4,
    // or when the commit throws and status turns into 4, the pending file is only dropped. Either
    // way m_output is empty afterwards.
    if (status == 3 || status == 4) {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        try {
            // A file that took the name meanwhile stays: the next free one then.
            if (m_output && status == 3)
                m_outputFilePath = QString::fromUtf8(CommitUnderFreeName(*m_output, m_numberedFrom).c_str());
        } catch (const boost::exception& e) {
            m_errorText = GetDescription(e);
            status = 4;
        }
        m_output.reset();
    }
    // m_state follows every status, so IsConverting turns false on 3 or 4.
    m_state = status;
    emit ProcessConvertationStatus(status);
}

void MacConverterWrapper::HandleProgressNotification(int progress)
{
    emit ProcessConvertationProgress(progress);
}

} // namespace Pindrel
} // namespace Zolvex
