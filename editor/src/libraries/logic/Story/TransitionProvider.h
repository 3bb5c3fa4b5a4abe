#pragma once
// The editor's fixed catalogue of video transitions: id (also the English
// name) to a prepared settings object of the media layer.

#include <Zolvex/Proc/Transitions>

#include <QString>

#include <map>
#include <string>
#include <vector>

class TransitionProvider
{
public:
    static const TransitionProvider& instance();

    TransitionProvider();

    // Throws std::exception for an id that is not in the catalogue.
    Zolvex::Proc::Settings* preset(const std::string& id) const;
    bool contains(const std::string& id) const { return presets.count(id) != 0; }
    // Bytewise ascending.
    std::vector<std::string> presetIds() const;
    QString localizedName(const std::string& id) const;

private:
    std::map<std::string, Zolvex::Proc::Settings*> presets;
};
