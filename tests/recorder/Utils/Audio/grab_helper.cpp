// Starts grabbing system sound, says so on stdout and waits to be killed.
#include "Utils/Audio/AudioDeviceManager.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Zolvex::Util::AudioDeviceManager& manager = Zolvex::Util::AudioDeviceManager::Instance();
    manager.StartGrabbing();
    std::printf("%s\n", manager.IsGrabbing() ? "grabbing" : "not grabbing");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
