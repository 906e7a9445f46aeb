/*
 * Turns a key script's text into events and answers, for a given frame, which keys are down.
 * parse_key_script splits the text at commas, then each event at '@' and '+', and gets its bits
 * from key_bit and its numbers from parse_count. What it cannot accept leaves as
 * std::invalid_argument with the offending text quoted, so a script that is returned has its
 * limits already checked. keys_at relies on that and checks nothing again.
 */
#include "key_script.h"

#include <cctype>
#include <stdexcept>

#include "option_number.h"
#include "platform/key_bits.h"

namespace emu {

uint16_t key_bit(const std::string &name)
{
    static const struct {
        const char *label;
        uint16_t bit;
    } KEYS[] = {
        {"A", KEY_A},       {"B", KEY_B},   {"SELECT", KEY_SELECT}, {"START", KEY_START}, {"RIGHT", KEY_RIGHT},
        {"LEFT", KEY_LEFT}, {"UP", KEY_UP}, {"DOWN", KEY_DOWN},     {"R", KEY_R},         {"L", KEY_L},
    };
    std::string upper;
    for (char c : name)
        upper += (char)std::toupper((unsigned char)c);
    for (const auto &k : KEYS)
        if (upper == k.label)
            return k.bit;
    return 0;
}

namespace {

uint64_t parse_count(const std::string &text, const std::string &event)
{
    uint64_t v = 0;
    // With signs, spaces and letters refused here, a failure of parse_number below can be reported
    // as a number past the limit.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("bad number '" + text + "' in key event '" + event + "'");
    if (!parse_number(text, 10, MAX_RUN_FRAMES, &v))
        throw std::invalid_argument("key event '" + event + "' ends past frame " + std::to_string(MAX_RUN_FRAMES) +
                                    ", the most a run has");
    return v;
}

}  // namespace

KeyScript parse_key_script(const std::string &text)
{
    KeyScript script;
    size_t pos = 0;
    // pos runs one past the end to stop. A trailing comma leaves pos equal to the size, so "A@1,"
    // gets one more round and is refused as an empty event.
    while (pos <= text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string event = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (event.empty()) {
            if (text.empty())
                break;
            throw std::invalid_argument("empty key event in '" + text + "'");
        }
        const size_t at = event.find('@');
        if (at == std::string::npos)
            throw std::invalid_argument("key event '" + event + "' has no @FRAME");
        KeyEvent e{0, 0, 1};
        const std::string names = event.substr(0, at);
        size_t start = 0;
        while (start <= names.size()) {
            const size_t plus = names.find('+', start);
            const std::string name = names.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            const uint16_t bit = key_bit(name);
            if (!bit)
                throw std::invalid_argument("unknown key '" + name + "' in key event '" + event + "'");
            e.keys |= bit;
            start = plus == std::string::npos ? names.size() + 1 : plus + 1;
        }
        const std::string when = event.substr(at + 1);
        const size_t plus = when.find('+');
        e.frame = parse_count(when.substr(0, plus), event);
        if (plus != std::string::npos)
            e.duration = parse_count(when.substr(plus + 1), event);
        if (e.duration == 0)
            throw std::invalid_argument("key event '" + event + "' holds its keys for 0 frames (1 or more)");
        // Both numbers are at most MAX_RUN_FRAMES, so the sum cannot wrap. A@99999999 is the last
        // one-frame press that passes.
        if (e.frame + e.duration > MAX_RUN_FRAMES)
            throw std::invalid_argument("key event '" + event + "' ends past frame " +
                                        std::to_string(MAX_RUN_FRAMES) + ", the most a run has");
        script.push_back(e);
    }
    return script;
}

uint16_t keys_at(const KeyScript &script, uint64_t frame)
{
    // The end is exclusive: SELECT@20+3 is down in frames 20, 21 and 22. Overlapping events add
    // their bits.
    uint16_t keys = 0;
    for (const KeyEvent &e : script)
        if (frame >= e.frame && frame < e.frame + e.duration)
            keys |= e.keys;
    return keys;
}

}  // namespace emu
