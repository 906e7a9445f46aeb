/*
 * Times the clock line in one pass over the data writes, comparing the levels of each with those
 * of the one before. Two start marks are carried along, the last clock edge and the rise of chip
 * select. The write that ends a span turns the difference in cycles into a ClockPhase, kept where
 * it is the shortest or longest yet.
 */
#include "clock_phases.h"

#include "platform/bus_facts.h"

namespace bus {

namespace {

void keep_shortest(std::optional<ClockPhase> &shortest, const ClockPhase &phase)
{
    // Strict, so of equal phases the earliest stays.
    if (!shortest || phase.cycles < shortest->cycles)
        shortest = phase;
}

void keep_longest(std::optional<ClockPhase> &longest, const ClockPhase &phase)
{
    if (!longest || phase.cycles > longest->cycles)
        longest = phase;
}

}  // namespace

ClockPhases clock_phases(const std::vector<BusAccess> &accesses)
{
    ClockPhases phases;
    // The write that began the phase under way, while inside a transfer.
    size_t edge = 0;
    bool in_phase = false;
    // The write that raised chip select, while the transfer's first clock
    // edge is still to come.
    size_t select = 0;
    bool selecting = false;
    uint16_t sck = 0;
    bool was_cs = false;
    // False until the first data write, which only supplies levels to compare with and cannot
    // count as an edge.
    bool seen = false;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const BusAccess &a = accesses[i];
        if (!a.write || !is_data_access(a))
            continue;
        const bool cs = a.value & GPIO_PIN_CS;
        const uint16_t now = a.value & GPIO_PIN_SCK;
        if (seen && cs && !was_cs) {
            select = i;
            selecting = true;
        }
        // Comes before the clock test below, which moves edge to this very write if the clock
        // changes with chip select.
        if (seen && was_cs && !cs && in_phase) {
            const ClockPhase deselect{a.cycle - accesses[edge].cycle, edge};
            keep_shortest(phases.shortest_deselect, deselect);
            phases.deselects.push_back(deselect);
        }
        if (seen && now != sck) {
            if (cs && selecting) {
                const ClockPhase rise{a.cycle - accesses[select].cycle, select};
                keep_shortest(phases.shortest_select, rise);
                keep_longest(phases.longest_select, rise);
                selecting = false;
            }
            if (cs && in_phase) {
                const ClockPhase phase{a.cycle - accesses[edge].cycle, edge};
                // sck still holds the level before this write, which is that of the phase now
                // ending, so it may be updated only at the loop's end.
                if (sck) {
                    keep_shortest(phases.shortest_high, phase);
                    keep_longest(phases.longest_high, phase);
                    ++phases.highs;
                } else {
                    keep_shortest(phases.shortest_low, phase);
                    keep_longest(phases.longest_low, phase);
                    ++phases.lows;
                }
            }
            edge = i;
            in_phase = true;
        }
        if (!cs) {
            in_phase = false;  // chip select low: no transfer, no phase
            selecting = false;
        }
        sck = now;
        was_cs = cs;
        seen = true;
    }
    return phases;
}

}  // namespace bus
