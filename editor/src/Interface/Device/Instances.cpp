// The message machinery of the output device records and their view bases, compiled once for the editor.

#include "Device/View.h"

MESSAGE_INSTANTIATE_RECORD(Device::AudioOutput)
MESSAGE_INSTANTIATE_RECORD(Device::VideoOutput)
template class Device::OutputViewBase<Media::Audio>;
template class Device::OutputViewBase<Media::Video>;
