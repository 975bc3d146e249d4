"""Figures of the music's writing, read from the module's cells: chord
progressions, repeated drum bars, melody in a section, a recurring lead
figure, ornaments, notes off the beat, the highest lead note and the length
of fill rows where a drum hits. Every function takes the module's bars
(bars[order][row][channel], from music_xm.read_module), the channel index by
name and the sections as {name: range of orders}."""
import collections
import statistics

ROWS = 16
BEAT = 4  # rows to the beat
# Effects that colour a note: portamento 1xx 2xx 3xx, vibrato 4xy, their
# continuations 5xy 6xy, volume slide Axy; E1x/E2x fine slides, EDx delay.
ORNAMENT_EFFECTS = {1, 2, 3, 4, 5, 6, 10}
ORNAMENT_EXTENDED = {0x1, 0x2, 0xD}


def is_ornament(cell):
    if cell.effect in ORNAMENT_EFFECTS and (cell.effect != 0 or cell.param):
        return True
    if cell.effect == 0x0E and (cell.param >> 4) in ORNAMENT_EXTENDED:
        return True
    return cell.volume >= 0x60  # the volume column's slides, vibrato, panning, portamento


def bar_roots(bars, bass):
    """Pitch class of the lowest bass note each bar starts; a bar with none
    keeps the root of the bar before (a held note); None before any."""
    roots, last = [], None
    for bar in bars:
        notes = [row[bass].note for row in bar if row[bass].starts_note()]
        if notes:
            last = (min(notes) - 1) % 12
        roots.append(last)
    return roots


def progressions(bars, ch, sections):
    """4-bar root sequences from each section's first bar, rotations counted
    as one: {sequence: bars it fills}."""
    roots = bar_roots(bars, ch["bass"])
    found = collections.Counter()
    for orders in sections.values():
        first = orders.start
        while first + 4 <= orders.stop:
            group = tuple(roots[first:first + 4])
            if None not in group:
                found[min(group[i:] + group[:i] for i in range(4))] += 4
            first += 4
    return found


PITCH = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]


def progression_name(seq):
    return "-".join(PITCH[p] for p in seq)


def cadence_into(bars, ch, sections, before, into):
    """True when the last bar of `before` sits on a major chord a fifth above
    the first bar of `into`'s root: a V-i (or V-I)."""
    roots = bar_roots(bars, ch["bass"])
    last, first = sections[before].stop - 1, sections[into].start
    if roots[last] is None or roots[first] is None or (roots[first] - roots[last]) % 12 != 5:
        return False
    pads = {(row[c].note - 1) % 12 for c in (ch["padA"], ch["padB"]) for row in bars[last]
            if row[c].starts_note()}
    return (roots[last] + 4) % 12 in pads


def pad_suspensions(bars, ch):
    """Pad notes a fourth (or second) above the bar's root that step to the
    chord's third later in the same voice, within the bar or the next."""
    roots = bar_roots(bars, ch["bass"])
    count = 0
    for b, bar in enumerate(bars):
        if roots[b] is None:
            continue
        for c in (ch["padA"], ch["padB"]):
            voice = [(b, r, row[c].note) for r, row in enumerate(bar) if row[c].starts_note()]
            if b + 1 < len(bars):
                voice += [(b + 1, r, row[c].note) for r, row in enumerate(bars[b + 1]) if row[c].starts_note()]
            for (_, _, n), (_, _, m) in zip(voice, voice[1:]):
                interval = (n - 1 - roots[b]) % 12
                if interval in (5, 2) and (m - 1 - roots[b]) % 12 in (3, 4) and abs(n - m) <= 2:
                    count += 1
                    break
    return count


def longest_identical_run(bars, channel):
    """Longest run of consecutive bars whose cells on `channel` are the same
    (an empty bar ends a run)."""
    best, run, previous = 0, 0, None
    for bar in bars:
        key = tuple(row[channel].key() for row in bar)
        if not any(row[channel].note for row in bar):
            run, previous = 0, None
            continue
        run = run + 1 if key == previous else 1
        previous = key
        best = max(best, run)
    return best


def notes_in(bars, orders, channels):
    return sum(1 for o in orders for row in bars[o] for c in channels if row[c].starts_note())


def lead_notes(bars, lead, orders):
    """(order, row, note, ornamented) for each note the lead starts; a note is
    ornamented when an ornament is on its cell or on the rows it sounds over."""
    flat = [(o, r, bars[o][r][lead]) for o in orders for r in range(ROWS)]
    out = []
    for i, (o, r, cell) in enumerate(flat):
        if not cell.starts_note():
            continue
        ornamented = is_ornament(cell)
        for _, _, later in flat[i + 1:]:
            if later.note:
                break
            ornamented = ornamented or is_ornament(later)
        out.append((o, r, cell.note, ornamented))
    return out


def figures_by_bar(bars, lead, orders):
    """The lead's figure in each bar: the rows its notes start on and their
    intervals from the bar's first note (so a transposed figure is the same)."""
    figures = {}
    for o in orders:
        notes = [(r, row[lead].note) for r, row in enumerate(bars[o]) if row[lead].starts_note()]
        if len(notes) >= 4:
            figures[o] = tuple((r, n - notes[0][1]) for r, n in notes)
    return figures


def recurring_figure(bars, ch, sections):
    """The one-bar lead figure heard in the most sections: (sections, figure)."""
    where = collections.defaultdict(set)
    for name, orders in sections.items():
        for figure in figures_by_bar(bars, ch["lead"], orders).values():
            where[figure].add(name)
    if not where:
        return [], None
    figure = max(where, key=lambda f: (len(where[f]), f))
    return sorted(where[figure], key=list(sections).index), figure


def off_beat_share(bars, lead, orders):
    notes = lead_notes(bars, lead, orders)
    return 100.0 * sum(1 for _, r, _, _ in notes if r % BEAT) / len(notes) if notes else 0.0


def highest_lead(bars, lead, sections):
    """The highest note the lead plays and the sections that reach it."""
    top = {name: max((n for _, _, n, _ in lead_notes(bars, lead, orders)), default=0)
           for name, orders in sections.items()}
    peak = max(top.values())
    return peak, [name for name, n in top.items() if n == peak]


def fill_row_deviation(rows, ch, sections):
    """Largest difference, in percent, between a row where a drum hits in a
    section's last bar and the section's usual row; and the sections where
    it is over 3 %. `rows` are (order, row, start, ticks, notes) as played."""
    drums = [ch["kick"], ch["snare"], ch["hat"]]
    worst, late = 0.0, []
    for name, orders in sections.items():
        mine = [r for r in rows if r[0] in orders]
        if not mine:
            continue
        usual = statistics.median(r[3] for r in mine)
        hits = [r for r in mine if r[0] == orders.stop - 1 and any(0 < r[4][c] < 97 for c in drums)]
        dev = max((abs(r[3] / usual - 1) * 100 for r in hits), default=0.0)
        worst = max(worst, dev)
        if dev > 3:
            late.append(name)
    return worst, late
