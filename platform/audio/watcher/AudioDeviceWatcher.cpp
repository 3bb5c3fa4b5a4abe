// Runs beside the recorder while it records system sound, when the
// system-sound device is the default output. Gives the user's output back
// its default roles when told to stop (SIGTERM) and when the recorder ends
// without telling it.
//
// Arguments: the system-sound device id, the user's output id, the user's
// system-output id.
#include <Platform/Audio/AudioSystem.h>

#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace Audio = Zolvex::Platform::Audio;

namespace {

bool ParseId(const char* text, Audio::DeviceId& id)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0)
        return false;
    id = value;
    return true;
}

// Ids of a device stay valid while it exists; a device that comes back gets
// a new one, so the devices are remembered by name too.
std::string UidOf(Audio::DeviceId id)
{
    std::vector<Audio::DeviceDescription> devices;
    if (Audio::GetDevices(devices) != Audio::kSuccess)
        return std::string();
    for (const Audio::DeviceDescription& device : devices)
        if (device.id == id)
            return device.uid;
    return std::string();
}

Audio::DeviceId CurrentId(const std::string& uid, Audio::DeviceId fallback)
{
    std::vector<Audio::DeviceDescription> devices;
    if (uid.empty() || Audio::GetDevices(devices) != Audio::kSuccess)
        return fallback;
    for (const Audio::DeviceDescription& device : devices)
        if (device.uid == uid)
            return device.id;
    return fallback;
}

void Restore(Audio::Role role, const std::string& uid, Audio::DeviceId id)
{
    if (id == 0)
        return;
    Audio::SetDefaultDevice(role, CurrentId(uid, id));
}

} // namespace

int main(int argc, char** argv)
{
    Audio::DeviceId grabber = 0, output = 0, systemOutput = 0;
    if (argc != 4 || !ParseId(argv[1], grabber) || !ParseId(argv[2], output) || !ParseId(argv[3], systemOutput))
        return 2;
    (void)grabber; // the outputs are given back whatever is the default now

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);

    // Told when the recorder dies; its process id is also checked now and
    // then, since that notice comes only for the thread that started us.
    // Armed first: a parent that dies after it is read is then never missed.
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    const pid_t recorder = ::getppid();

    const std::string outputUid = UidOf(output);
    const std::string systemOutputUid = UidOf(systemOutput);

    for (;;) {
        if (::getppid() != recorder)
            break;
        const timespec wait = {0, 200 * 1000 * 1000};
        const int signal = sigtimedwait(&signals, nullptr, &wait);
        if (signal > 0)
            break;
    }

    Restore(Audio::Role::Output, outputUid, output);
    Restore(Audio::Role::SystemOutput, systemOutputUid, systemOutput);
    return 0;
}
