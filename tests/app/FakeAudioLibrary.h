/*
 * Implements IAudioConfLibrary over public fields that a test sets before the code under test
 * runs. Device counts and records come from outputs or inputs according to the class asked for.
 * PropertyControl either copies a text value out of values or decodes and records a write. Tests
 * then inspect writes directly or through WritesOf, and names in refused make their writes fail
 * while still being recorded.
 */
#pragma once
// An audio configuration library in memory: endpoints as given, property values as text, and every
// write recorded in order (integers, or floats for the two scalar volumes).

#include "devices/AudioConfLibrary.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvant_test {

class FakeAudioLibrary : public IAudioConfLibrary
{
public:
    // One recorded write: the property name, its value widened to double, and the first four bytes
    // of the parameter block read as int32 (0x7FFFFFFF when no block is given). Defaulted equality
    // lets tests compare whole write lists.
    struct Write
    {
        std::string name;
        double value;
        int parameter;
        bool operator==(const Write&) const = default;
    };

    bool loaded = true;
    int initResult = 0;
    std::vector<audioconf::DeviceRecord> outputs;
    std::vector<audioconf::DeviceRecord> inputs;
    // Property values read, by name; a name absent fails to read.
    std::map<std::string, std::string> values;
    // Names whose writes fail.
    std::set<std::string> refused;
    // Mutable because PropertyControl is const but still appends here.
    mutable std::vector<Write> writes;

    bool LoadDefault() override { return loaded; }
    bool IsLoaded() const override { return loaded; }
    int ConfLibInit() const override { return initResult; }
    int CreateDeviceList() const override { return 0; }
    // Only the playback class selects outputs; any other class counts inputs.
    int GetDeviceCount(int deviceClass, uint32_t* count) const override
    {
        *count =
            static_cast<uint32_t>(deviceClass == audioconf::kClassPlayback ? outputs.size() : inputs.size());
        return 0;
    }
    int GetDeviceById(int deviceClass, int index, audioconf::DeviceRecord* record) const override
    {
        // at() throws std::out_of_range for an index past the list.
        const auto& list = deviceClass == audioconf::kClassPlayback ? outputs : inputs;
        *record = list.at(static_cast<size_t>(index));
        return 0;
    }
    int PropertyControl(const audioconf::DeviceRecord&, const char* name, void** value, void** parameter,
                        int direction) const override
    {
        // INT32_MAX marks that the caller passed no parameter block.
        int32_t given = 0x7FFFFFFF;
        if (parameter && *parameter)
            std::memcpy(&given, *parameter, sizeof given);
        if (direction == audioconf::kRead) {
            const auto found = values.find(name);
            // A missing name returns 1 and leaves the caller's buffer untouched.
            if (found == values.end())
                return 1;
            // Copies at most kPropertyBufferSize - 1 bytes, so the buffer's last byte is never
            // written here.
            std::strncpy(static_cast<char*>(*value), found->second.c_str(),
                         audioconf::kPropertyBufferSize - 1);
            return 0;
        }
        const std::string n(name);
        double written = 0;
        // Only these two are read as float: 0.42f is recorded as about 0.41999998, so tests
        // compare them with a tolerance. Every other name is read as int32.
        if (n == "VolumeScalarControl" || n == "AAVolumeScalarControl") {
            float f = 0;
            std::memcpy(&f, *value, sizeof f);
            written = f;
        } else {
            int32_t i = 0;
            std::memcpy(&i, *value, sizeof i);
            written = i;
        }
        // Recorded before the refusal check, so a refused write still appears in writes.
        writes.push_back({n, written, given});
        return refused.contains(n) ? 1 : 0;
    }

    // The writes of one property, in order.
    std::vector<double> WritesOf(const std::string& name) const
    {
        std::vector<double> list;
        for (const Write& w : writes)
            if (w.name == name)
                list.push_back(w.value);
        return list;
    }
};

} // namespace orvant_test
