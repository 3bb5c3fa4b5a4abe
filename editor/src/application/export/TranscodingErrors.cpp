/*
 * Turns a processing error into the rich-text message the export shows. describeTranscodingError
 * switches on the error code, and for some codes adds the failure's own description through
 * withReason, a support address through withSupport, or a codec download link. Codes it does not
 * handle, and codecs other than MP3 under codes 10 and 11, yield an empty string.
 */
#include "application/export/TranscodingErrors.h"

#include "application/util/Customization.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ILinksManager.h>
#include <Zolvex/Conf/FormatCodec>

#include <QObject>

namespace Export {

namespace {

// Empty when there is no application instance, which leaves the link target in the message empty.
QString mp3CodecLink()
{
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GenerateUrl(Zolvex::App::ILinksManager::URL_GET_LAME, std::string()) : QString();
}

// The system's reason (the failure's own description) after `lead`; `bare`
// when the failure came without one.
QString withReason(const QString& bare, const QString& lead, const Zolvex::Proc::ProcessingError& error)
{
    // Trimmed so a description of only whitespace counts as none, and escaped because the result
    // is rich text. Example: a description of "  disk full " gives the lead, a line break, then
    // "disk full".
    const QString reason = QString::fromStdString(error.GetDescription()).trimmed();
    return reason.isEmpty() ? bare : QStringLiteral("%1<br>%2").arg(lead, reason.toHtmlEscaped());
}

// Points to support only where there is a support address to write to.
QString withSupport(const QString& text)
{
    // Without a configured address the text is returned unchanged; otherwise the address and its
    // link are escaped because they go into rich text.
    const QString mail = Customization::supportMail();
    if (mail.isEmpty())
        return text;
    // Both at once, so a percent sign in the first cannot take the second.
    return text + QStringLiteral("<br>")
        + QObject::tr("You can contact support for help at <a href='%1'>%2</a>")
              .arg(Customization::supportMailLink().toHtmlEscaped(), mail.toHtmlEscaped());
}

} // namespace

// Each listed code maps to fixed text or to one of the helpers above, and any code not listed
// gives an empty string.
QString describeTranscodingError(Zolvex::Proc::ProcessingError error)
{
    switch (error.GetErrorCode()) {
    case 1:
        return QObject::tr("Conversion error. Invalid preset settings: no streams are suitable for the specified preset.");
    case 2:
        return QObject::tr("Conversion error. Invalid preset settings: unsupported stream type.");
    case 3:
        return QObject::tr("Conversion error. Invalid preset settings.");
    case 4:
        return QObject::tr(
            "Conversion error. Invalid preset settings: stream type is not supported by the specified format.");
    case 5:
        return QObject::tr("Conversion error. Invalid preset settings: too many streams for specified format.");
    case 6:
        return QObject::tr("Conversion error. Invalid preset settings: unsupported codec for specified format.");
    case 7:
        return QObject::tr("Conversion error. Sorry, you cannot convert file without audio stream to audio format.");
    case 10:
    case 11:
        // Only an MP3 codec gets a message, with a link to download it, and any other codec under
        // these codes gives an empty string.
        if (error.GetCodecID() == Zolvex::Conf::IFormatCodecAudio::CODEC_ID_MP3)
            return QObject::tr("The necessary MP3 codec could not be found. Please follow the <a href='%1'>link</a> "
                               "to download the free MP3 codec.")
                .arg(mp3CodecLink());
        return QString();
    case 13:
    case 15:
    case 16:
    case 17:
    case 35:
        // These codes share one message: the failure's own description when it has one, otherwise
        // a generic text, followed by the support address when one is configured.
        return withSupport(withReason(QObject::tr("An unknown error has occurred while exporting the file."),
                                      QObject::tr("An error has occurred while exporting the file:"), error));
    case 14:
        return QObject::tr("Conversion error. Out of memory. Try reducing the width and height for the output file.");
    case 18:
        return QObject::tr("Sorry, this file is copyright protected and cannot be converted.");
    case 19:
        return QObject::tr("The specified files cannot be joined, as some files are missing a video stream. Please "
                           "make sure that all files contain a video stream or select an audio preset.");
    case 20:
        return QObject::tr("The specified files cannot be joined, as some files are missing an audio stream. Please "
                           "make sure that all files contain an audio stream.");
    case 22:
        return QObject::tr("Files without a video stream cannot be joined into a video format.");
    case 23:
        return QObject::tr("Files without an audio stream cannot be joined into an audio format.");
    case 24:
        return QObject::tr("Please select two or more files for joining");
    case 25:
        // The description, when present, follows the lead, and no support address is added for
        // this code.
        return withReason(QObject::tr("Can not create output file"), QObject::tr("Can not create output file:"),
                          error);
    case 27:
        return QObject::tr("The input file is corrupted or missing from the specified location.");
    default:
        return QString();
    }
}

} // namespace Export
