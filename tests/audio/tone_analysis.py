#!/usr/bin/env python3
"""Finds the tones in a recording and checks their pitch and length.

The recording is 16-bit signed little-endian mono: raw samples (as parec --raw writes them, the
rate given by --rate) or a WAV file. Outside the tones it must be digital silence apart from
faint noise, which is what a null sink's monitor delivers.

A tone is a run of 1 ms blocks whose peak reaches a quarter of the loudest peak; a quiet stretch
of two blocks or more inside a tone splits it, so a dropout shows up as two tones. Its length is
measured sample-exact from the first to the last sample above the noise floor. Its pitch comes
from the rising zero crossings (interpolated between samples), and a Goertzel filter at the
expected frequency tells how much of the tone's energy lies there.

Usage: tone_analysis.py [--rate HZ] --frequency HZ --duration-ms MS --tolerance-ms MS
                        [--count N] RECORDING
Prints one line per tone and a verdict; the exit status is 0 when exactly N tones (default 1)
were found and each has the expected pitch (within 1 %, at least 90 % of its energy at that
frequency) and length.

       tone_analysis.py [--rate HZ] --write-sine HZ --duration-ms MS FILE
Writes a raw sine of that pitch and length at half of full scale, to play as a reference.
"""

import argparse
import math
import struct
import sys
import wave

# Below this peak the recording holds no tone at all (full scale is 32767).
SILENCE_PEAK = 1000
# Tones louder than this share of the loudest peak count, so fades and noise do not.
BLOCK_SHARE = 0.25
# Samples louder than this share of the tone's peak mark its first and last sample.
EDGE_SHARE = 0.02
# Quiet blocks in a row that split a tone in two.
GAP_BLOCKS = 2
PITCH_TOLERANCE = 0.01
MIN_PURITY = 0.9


def read_samples(path, rate):
    if path.endswith(".wav"):
        with wave.open(path, "rb") as recording:
            if recording.getnchannels() != 1 or recording.getsampwidth() != 2:
                raise ValueError(f"{path}: not 16-bit mono")
            rate = recording.getframerate()
            data = recording.readframes(recording.getnframes())
    else:
        with open(path, "rb") as recording:
            data = recording.read()
    count = len(data) // 2
    return list(struct.unpack(f"<{count}h", data[: 2 * count])), rate


def find_tones(samples, rate):
    """Returns (first, last) sample indices of every tone."""
    block = max(1, rate // 1000)
    peaks = [max(map(abs, samples[i : i + block])) for i in range(0, len(samples), block)]
    loudest = max(peaks, default=0)
    if loudest < SILENCE_PEAK:
        return []
    loud = [peak >= BLOCK_SHARE * loudest for peak in peaks]

    runs = []
    start = None
    quiet = 0
    for index, is_loud in enumerate(loud + [False] * GAP_BLOCKS):
        if is_loud:
            if start is None:
                start = index
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet == GAP_BLOCKS:
                runs.append((start, index - GAP_BLOCKS))
                start = None

    tones = []
    for first_block, last_block in runs:
        # Widen by a block each side: the wave starts and ends in quiet samples.
        low = max(0, (first_block - 1) * block)
        high = min(len(samples), (last_block + 2) * block)
        edge = EDGE_SHARE * max(peaks[first_block : last_block + 1])
        loud_samples = [i for i in range(low, high) if abs(samples[i]) > edge]
        tones.append((loud_samples[0], loud_samples[-1]))
    return tones


def crossing_pitch(samples, rate):
    """Frequency from the first to the last rising zero crossing, interpolated."""
    crossings = []
    for i in range(1, len(samples)):
        before, after = samples[i - 1], samples[i]
        if before < 0 <= after:
            crossings.append(i - 1 + (-before) / (after - before))
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def goertzel_share(samples, rate, frequency):
    """Share of the energy at FREQUENCY: 1 for a pure sine there, near 0 far from it."""
    coefficient = 2 * math.cos(2 * math.pi * frequency / rate)
    previous = before = 0.0
    for sample in samples:
        previous, before = sample + coefficient * previous - before, previous
    power = previous * previous + before * before - coefficient * previous * before
    energy = sum(sample * sample for sample in samples)
    if energy == 0:
        return 0.0
    return power / (len(samples) / 2 * energy)


def write_sine(path, rate, frequency, duration_ms):
    count = round(rate * duration_ms / 1000)
    samples = [round(16384 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(count)]
    with open(path, "wb") as output:
        output.write(struct.pack(f"<{count}h", *samples))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rate", type=int, default=48000, help="sample rate of raw recordings")
    parser.add_argument("--write-sine", type=float, metavar="HZ")
    parser.add_argument("--frequency", type=float)
    parser.add_argument("--duration-ms", type=float, required=True)
    parser.add_argument("--tolerance-ms", type=float)
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("recording")
    args = parser.parse_args()

    if args.write_sine is not None:
        write_sine(args.recording, args.rate, args.write_sine, args.duration_ms)
        return 0
    if args.frequency is None or args.tolerance_ms is None:
        parser.error("measuring needs --frequency and --tolerance-ms")

    samples, rate = read_samples(args.recording, args.rate)
    print(f"recording: {len(samples) / rate:.3f} s at {rate} Hz")
    tones = find_tones(samples, rate)

    good = len(tones) == args.count
    if not good:
        print(f"expected {args.count} tone(s), found {len(tones)}")
    for number, (first, last) in enumerate(tones, 1):
        tone = samples[first : last + 1]
        duration_ms = 1000 * len(tone) / rate
        pitch = crossing_pitch(tone, rate)
        purity = goertzel_share(tone, rate, args.frequency)
        peak = max(map(abs, tone))
        pitch_ok = abs(pitch - args.frequency) <= PITCH_TOLERANCE * args.frequency
        purity_ok = purity >= MIN_PURITY
        duration_ok = abs(duration_ms - args.duration_ms) <= args.tolerance_ms
        good = good and pitch_ok and purity_ok and duration_ok
        print(
            f"tone {number}: at {first / rate:.3f} s, {duration_ms:.1f} ms"
            f"{'' if duration_ok else ' (WRONG LENGTH)'}, {pitch:.1f} Hz"
            f"{'' if pitch_ok else ' (WRONG PITCH)'}, {100 * purity:.1f} % at"
            f" {args.frequency:g} Hz{'' if purity_ok else ' (NOT PURE)'}, peak {peak}"
        )
    print(
        f"{'as expected' if good else 'NOT as expected'}: {args.count} tone(s) of"
        f" {args.frequency:g} Hz lasting {args.duration_ms:g} ms +- {args.tolerance_ms:g} ms"
    )
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
