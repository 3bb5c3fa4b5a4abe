/*
 * Builds, once per process, the catalogue of named transition presets that placement and the
 * editor look ids up in. instance() returns one lazily created provider, and its constructor fills
 * the map with pointers to function-local static settings objects, each set once to fixed values
 * for the media layer's effect classes. preset() hands out such a pointer, presetIds() lists the
 * ids in map order, and localizedName() translates an id for display.
 */
#include "TransitionProvider.h"

#include <QCoreApplication>

#include <exception>

using namespace Zolvex::Proc;

// A function-local static: created on the first call, with initialization that C++ makes
// thread-safe, and kept until exit.
const TransitionProvider& TransitionProvider::instance()
{
    static const TransitionProvider provider;
    return provider;
}

// Each preset's settings live for the whole process; ids are their names.
TransitionProvider::TransitionProvider()
{
    {
        // Block scopes give every preset its own static object even where several share one class;
        // these statics belong to the constructor, so a second provider built by hand points at
        // the very same objects.
        static SettingsEffectFadeInFadeOut s;
        // The class defaults are kept here, as for Crossfade, Valley and the other entries with no
        // setter.
        presets["Fade In Fade Out"] = &s;
    }
    {
        // chooseTransitions falls back to this id without checking it, so without this entry
        // preset() would throw for those picks.
        static SettingsEffectCrossfade s;
        presets["Crossfade"] = &s;
    }
    {
        static SettingsEffectKenBurns s;
        // The three Ken Burns presets share direction 5 and differ only in fade and zoom.
        s.SetDirection(5);
        s.SetFade(90);
        s.SetZoom(50);
        presets["Ken Burns - Intense"] = &s;
    }
    {
        static SettingsEffectKenBurns s;
        s.SetDirection(5);
        s.SetFade(5);
        s.SetZoom(50);
        presets["Ken Burns - Sharp"] = &s;
    }
    {
        static SettingsEffectKenBurns s;
        s.SetDirection(5);
        s.SetFade(50);
        s.SetZoom(5);
        presets["Ken Burns - Smooth"] = &s;
    }
    {
        // The three blur presets differ only in the value passed to SetType.
        static SettingsEffectBlur s;
        s.SetType(0);
        presets["Blur - In"] = &s;
    }
    {
        static SettingsEffectBlur s;
        s.SetType(1);
        presets["Blur - Out"] = &s;
    }
    {
        static SettingsEffectBlur s;
        s.SetType(2);
        presets["Blur - In - Out"] = &s;
    }
    {
        // The pleats presets combine one of two directions with two or four pleats.
        static SettingsEffectOrigamiPleats s;
        s.SetDir(0);
        s.SetNum(2);
        presets["Origami - 2 Pleats Left"] = &s;
    }
    {
        static SettingsEffectOrigamiPleats s;
        s.SetDir(1);
        s.SetNum(2);
        presets["Origami - 2 Pleats Right"] = &s;
    }
    {
        static SettingsEffectOrigamiPleats s;
        s.SetDir(0);
        s.SetNum(4);
        presets["Origami - 4 Pleats Left"] = &s;
    }
    {
        static SettingsEffectOrigamiPleats s;
        s.SetDir(1);
        s.SetNum(4);
        presets["Origami - 4 Pleats Right"] = &s;
    }
    {
        static SettingsEffectOrigamiValley s;
        presets["Origami - Valley"] = &s;
    }
    {
        static SettingsEffectOrigamiFlips s;
        s.SetNum(2);
        presets["Origami - 2 Flaps"] = &s;
    }
    {
        static SettingsEffectOrigamiFlips s;
        s.SetNum(3);
        presets["Origami - 3 Flaps"] = &s;
    }
    {
        // Smear directions are passed as raw values; callers go by the ids, not the numbers.
        static SettingsEffectSmear s;
        s.SetDirection(0);
        presets["Smear - Down"] = &s;
    }
    {
        static SettingsEffectSmear s;
        s.SetDirection(1);
        presets["Smear - Left"] = &s;
    }
    {
        static SettingsEffectSmear s;
        s.SetDirection(2);
        presets["Smear - Left Down"] = &s;
    }
    {
        static SettingsEffectSmear s;
        s.SetDirection(3);
        presets["Smear - Right"] = &s;
    }
    {
        static SettingsEffectSmear s;
        s.SetDirection(6);
        presets["Smear - Right Down"] = &s;
    }
    {
        static SettingsEffectSmear s;
        s.SetDirection(5);
        presets["Smear - Up"] = &s;
    }
    {
        // From here on several classes are set through a public direction field instead of a
        // setter.
        static SettingsEffectBarnDoor s;
        s.direction = 5;
        presets["Barn Door - Corners"] = &s;
    }
    {
        static SettingsEffectBarnDoor s;
        s.direction = 0;
        presets["Barn Door - Horizontal"] = &s;
    }
    {
        static SettingsEffectBarnDoor s;
        s.direction = 3;
        presets["Barn Door - Vertical"] = &s;
    }
    {
        static SettingsEffectCircle s;
        s.direction = 1;
        presets["Circle Out"] = &s;
    }
    {
        static SettingsEffectCircle s;
        s.direction = 0;
        presets["Circle In"] = &s;
    }
    {
        static SettingsEffectSlidingDoor s;
        s.direction = 0;
        presets["Sliding Door - Vertical"] = &s;
    }
    {
        static SettingsEffectSlidingDoor s;
        s.direction = 1;
        presets["Sliding Door - Horizontal"] = &s;
    }
    {
        static SettingsEffectSlide s;
        s.direction = 0;
        presets["Slide - Right"] = &s;
    }
    {
        static SettingsEffectSlide s;
        s.direction = 3;
        presets["Slide - Down"] = &s;
    }
    {
        static SettingsEffectSlide s;
        s.direction = 4;
        presets["Slide - Right-Down"] = &s;
    }
    {
        static SettingsEffectRadial s;
        s.direction = 0;
        presets["Radial - Clockwise"] = &s;
    }
    {
        static SettingsEffectRadial s;
        s.direction = 1;
        presets["Radial - Counterclockwise"] = &s;
    }
    {
        // All six direct cross-fades use the same smooth part and differ only in direction.
        static SettingsEffectDirectCrossFade s;
        s.direction = 0;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Up"] = &s;
    }
    {
        static SettingsEffectDirectCrossFade s;
        s.direction = 1;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Down"] = &s;
    }
    {
        static SettingsEffectDirectCrossFade s;
        s.direction = 4;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Left-Up"] = &s;
    }
    {
        static SettingsEffectDirectCrossFade s;
        s.direction = 6;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Right-Up"] = &s;
    }
    {
        static SettingsEffectDirectCrossFade s;
        s.direction = 2;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Left"] = &s;
    }
    {
        static SettingsEffectDirectCrossFade s;
        s.direction = 3;
        s.SetSmoothPart(1.0);
        presets["Direct Cross-Fade - Right"] = &s;
    }
    {
        // Each wipe sets smooth width 0 and differs only in direction.
        static SettingsEffectWipe s;
        s.direction = 8;
        s.SetSmoothWidth(0);
        presets["Wipe - Corner-Right Smooth"] = &s;
    }
    {
        static SettingsEffectWipe s;
        s.direction = 1;
        s.SetSmoothWidth(0);
        presets["Wipe - Down Smooth"] = &s;
    }
    {
        static SettingsEffectWipe s;
        s.direction = 3;
        s.SetSmoothWidth(0);
        presets["Wipe - Right Smooth"] = &s;
    }
    {
        static SettingsEffectWipe s;
        s.direction = 7;
        s.SetSmoothWidth(0);
        presets["Wipe - Right-Down Smooth"] = &s;
    }
    {
        // The two matrix presets share smoothness and differ in block count.
        static SettingsEffectMatrix s;
        s.SetBlockCount(2);
        s.SetSmoothness(2);
        presets["Matrix - Medium Blocks Smooth"] = &s;
    }
    {
        static SettingsEffectMatrix s;
        s.SetBlockCount(19);
        s.SetSmoothness(2);
        presets["Matrix - Small Blocks Smooth"] = &s;
    }
    {
        // Ripple presets set all six parameters, so nothing rests on the class defaults.
        static SettingsEffectRipple s;
        s.SetAmplitude(32);
        s.SetAmpMode(64);
        s.SetMode(0);
        s.SetPeriod(10);
        s.SetPoint(4);
        s.SetWaveCount(2);
        presets["Ripple - 2 Waves from Center"] = &s;
    }
    {
        static SettingsEffectRipple s;
        s.SetAmplitude(32);
        s.SetAmpMode(64);
        s.SetMode(0);
        s.SetPeriod(35);
        s.SetPoint(2);
        s.SetWaveCount(2);
        presets["Ripple - 2 Waves Right-Up"] = &s;
    }
    {
        static SettingsEffectRipple s;
        s.SetAmplitude(32);
        s.SetAmpMode(64);
        s.SetMode(0);
        s.SetPeriod(35);
        s.SetPoint(1);
        s.SetWaveCount(3);
        presets["Ripple - 3 Waves Left-Down"] = &s;
    }
    {
        static SettingsEffectRipple s;
        s.SetAmplitude(32);
        s.SetAmpMode(64);
        s.SetMode(0);
        s.SetPeriod(10);
        s.SetPoint(0);
        s.SetWaveCount(4);
        presets["Ripple - 4 Waves Right-Down"] = &s;
    }
    {
        // The snake presets vary thickness and smoothness together.
        static SettingsEffectSnake s;
        s.SetThickness(4);
        s.SetSmoothness(6);
        presets["Snake - Thin Sharp"] = &s;
    }
    {
        static SettingsEffectSnake s;
        s.SetThickness(2);
        s.SetSmoothness(0);
        presets["Snake - Mid Thick Smooth"] = &s;
    }
    {
        static SettingsEffectSnake s;
        s.SetThickness(1);
        s.SetSmoothness(2);
        presets["Snake - Thick Smooth"] = &s;
    }
    {
        // The Warp entries reuse the ripple settings class with mode 1 and larger amplitude and
        // period values.
        static SettingsEffectRipple s;
        s.SetAmplitude(48);
        s.SetAmpMode(48);
        s.SetMode(1);
        s.SetPeriod(64);
        s.SetPoint(4);
        s.SetWaveCount(1);
        presets["Warp - 1 Wave from Center"] = &s;
    }
    {
        static SettingsEffectRipple s;
        s.SetAmplitude(48);
        s.SetAmpMode(48);
        s.SetMode(1);
        s.SetPeriod(64);
        s.SetPoint(1);
        s.SetWaveCount(2);
        presets["Warp - 2 Waves Left-Down"] = &s;
    }
    {
        static SettingsEffectRipple s;
        s.SetAmplitude(48);
        s.SetAmpMode(48);
        s.SetMode(1);
        s.SetPeriod(64);
        s.SetPoint(2);
        s.SetWaveCount(3);
        presets["Warp - 3 Waves Right-Up"] = &s;
    }
}

// Lookup by exact id; the thrown std::exception carries no message, while contains() answers the
// same question without throwing.
Settings* TransitionProvider::preset(const std::string& id) const
{
    const auto it = presets.find(id);
    if (it == presets.end())
        throw std::exception();
    // The pointer leads to the shared static object and can be written through a const provider,
    // so a change made through it shows in every later lookup of the id.
    return it->second;
}

// Ids come out in std::map order, so uppercase sorts before lowercase and Barn Door - Corners
// precedes Blur - In.
std::vector<std::string> TransitionProvider::presetIds() const
{
    std::vector<std::string> ids;
    // Exactly one id is pushed per entry, so reserving the map size avoids any regrowth.
    ids.reserve(presets.size());
    for (const auto& entry : presets)
        ids.push_back(entry.first);
    return ids;
}

QString TransitionProvider::localizedName(const std::string& id) const
{
    // Qt looks the id up under the TransitionProvider context and returns the id itself when no
    // translation is loaded, which is why ids also serve as English names.
    return QCoreApplication::translate("TransitionProvider", id.c_str());
}
