// Starts grabbing system sound and says so on stdout. Without arguments it
// then waits to be killed; with "reload" it reloads the device list, stops
// grabbing and ends.
#include "Utils/Audio/AudioDeviceManager.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Zolvex::Util::AudioDeviceManager& manager = Zolvex::Util::AudioDeviceManager::Instance();
    manager.StartGrabbing();
    std::printf("%s\n", manager.IsGrabbing() ? "grabbing" : "not grabbing");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "reload") == 0) {
        manager.LoadDevices();
        manager.StopGrabbing();
        std::printf("stopped\n");
        return 0;
    }
    for (;;)
        ::pause();
}
