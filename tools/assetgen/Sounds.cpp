/*
 * Synthesises every game sound from code into mono float buffers at kSampleRate and writes them as
 * 16-bit PCM WAV. The building blocks (ring, noiseBurst, thump, glide, voice) each add one event
 * into a shared buffer at a start time and grow it with ensure, so a recipe can layer several
 * events in any order. Each recipe seeds its own Rng, so it repeats its samples. Most recipes end
 * in finish, which normalises, trims the silent tail and fades the edges. The two loops, sprays
 * and blenderMotor, are built from circular noise and whole-cycle frequencies, so a fixed sample
 * window repeats seamlessly. They are only normalised, which leaves their length and window
 * positions untouched. soundJobs pairs names with recipes, and writeWav encodes a buffer.
 */
#include "Sounds.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace assetgen {

namespace {

constexpr double kSr = kSampleRate;
constexpr double kTau = 2 * M_PI;

using Buf = std::vector<float>;

// Grows with zeros and never shrinks, so an event that starts earlier than one already added keeps
// the later tail intact.
void ensure(Buf& b, size_t n)
{
    if (b.size() < n)
        b.resize(n, 0.0f);
}

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    // kind 0 is low pass, 1 is high pass and any other value is band pass. The frequency is
    // clamped to between 20 Hz and 0.45 of the sample rate, below Nyquist. Every coefficient is
    // divided by a0, so run() needs no a0 term.
    static Biquad make(int kind, double f, double q)
    {
        Biquad bq;
        f = std::clamp(f, 20.0, kSr * 0.45);
        double w = kTau * f / kSr, c = std::cos(w), s = std::sin(w), alpha = s / (2 * q);
        double a0 = 1 + alpha;
        if (kind == 0) { // low pass
            bq.b0 = (1 - c) / 2; bq.b1 = 1 - c; bq.b2 = (1 - c) / 2;
        } else if (kind == 1) { // high pass
            bq.b0 = (1 + c) / 2; bq.b1 = -(1 + c); bq.b2 = (1 + c) / 2;
        } else { // band pass, 0 dB peak
            bq.b0 = alpha; bq.b1 = 0; bq.b2 = -alpha;
        }
        bq.a1 = -2 * c; bq.a2 = 1 - alpha;
        bq.b0 /= a0; bq.b1 /= a0; bq.b2 /= a0; bq.a1 /= a0; bq.a2 /= a0;
        return bq;
    }
    // Copies only the coefficients and keeps z1 and z2, so a filter that is swept every few
    // samples changes smoothly instead of restarting.
    void retune(const Biquad& o) { b0 = o.b0; b1 = o.b1; b2 = o.b2; a1 = o.a1; a2 = o.a2; }
    double run(double x)
    {
        // Transposed direct form II.
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// A q of 0.707 gives the maximally flat response.
Biquad lowpass(double f, double q = 0.707) { return Biquad::make(0, f, q); }
Biquad highpass(double f, double q = 0.707) { return Biquad::make(1, f, q); }
Biquad bandpass(double f, double q) { return Biquad::make(2, f, q); }

// Fixed seeds make a recipe produce the same samples on every run with the same standard library.
struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    double uni() { return std::uniform_real_distribution<double>(0, 1)(gen); }
    double range(double a, double b) { return a + (b - a) * uni(); }
    double noise() { return uni() * 2 - 1; }
};

void normalise(Buf& b, double peak = 0.85)
{
    float m = 0;
    for (float v : b)
        m = std::max(m, std::abs(v));
    // A silent buffer is left as it is rather than divided by a near-zero peak; otherwise a peak
    // of 2.0 with peak 0.85 scales every sample by 0.425.
    if (m > 1e-6f)
        for (float& v : b)
            v = float(v * peak / m);
}

void fadeEdges(Buf& b, double inSec = 0.003, double outSec = 0.02)
{
    size_t in = size_t(inSec * kSr), out = size_t(outSec * kSr);
    for (size_t i = 0; i < in && i < b.size(); ++i)
        b[i] *= float(double(i) / in);
    for (size_t i = 0; i < out && i < b.size(); ++i)
        b[b.size() - 1 - i] *= float(double(i) / out);
}

// ---- building blocks -------------------------------------------------------------------------

// Damped sinusoids, as struck objects ring.
void ring(Buf& b, double t0, double f, double decay, double amp, double phase = 0)
{
    size_t start = size_t(t0 * kSr);
    // Seven decay constants long, by which point exp(-7) leaves under 0.1% of the amplitude; the
    // 0.8 ms attack ramp avoids a step at the start.
    size_t len = size_t(decay * 7 * kSr);
    ensure(b, start + len);
    for (size_t i = 0; i < len; ++i) {
        double t = i / kSr;
        double attack = std::min(1.0, t / 0.0008);
        b[start + i] += float(amp * attack * std::exp(-t / decay) * std::sin(kTau * f * t + phase));
    }
}

// Filtered noise with an attack and an exponential decay; band from lo to hi Hz.
void noiseBurst(Buf& b, Rng& r, double t0, double dur, double lo, double hi, double attack, double decay, double amp)
{
    size_t start = size_t(t0 * kSr), len = size_t(dur * kSr);
    ensure(b, start + len);
    // One high pass then two low passes in series give a steeper cut above hi.
    Biquad hp = highpass(lo), lp = lowpass(hi), lp2 = lowpass(hi);
    for (size_t i = 0; i < len; ++i) {
        double t = i / kSr;
        // The attack is floored at 0.1 ms to avoid dividing by zero, and tail pulls the last 10 ms
        // to zero so that a long decay still ends silent.
        double env = std::min(1.0, t / std::max(attack, 1e-4)) * std::exp(-t / decay);
        double tail = std::min(1.0, (dur - t) / 0.01);
        b[start + i] += float(amp * env * tail * lp2.run(lp.run(hp.run(r.noise()))));
    }
}

// A thump: a sine whose pitch drops, as a soft object lands.
void thump(Buf& b, double t0, double f0, double f1, double decay, double amp)
{
    size_t start = size_t(t0 * kSr), len = size_t(decay * 6 * kSr);
    ensure(b, start + len);
    double ph = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = i / kSr;
        // The frequency falls from f0 toward f1 with half the decay as its time constant; the
        // phase is accumulated rather than computed from t, so the pitch change stays continuous.
        double f = f1 + (f0 - f1) * std::exp(-t / (decay * 0.5));
        ph += kTau * f / kSr;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
        b[start + i] += float(amp * env * std::sin(ph));
    }
}

void glide(Buf& b, double t0, double dur, double f0, double f1, double amp)
{
    size_t start = size_t(t0 * kSr), len = size_t(dur * kSr);
    ensure(b, start + len);
    double ph = 0;
    for (size_t i = 0; i < len; ++i) {
        // t runs 0..1 over the glide and the sweep is exponential: 1900 to 420 Hz passes sqrt(1900
        // × 420) ≈ 893 Hz halfway. f0 must not be zero.
        double t = i / double(len);
        double f = f0 * std::pow(f1 / f0, t);
        ph += kTau * f / kSr;
        // The envelope rises over the first 5% and falls over the last 12.5%; the 2 * ph term adds
        // a second harmonic at a fifth of the level.
        double env = std::min(1.0, t * 20) * std::min(1.0, (1 - t) * 8);
        b[start + i] += float(amp * env * (std::sin(ph) + 0.2 * std::sin(2 * ph)));
    }
}

// The parrot's voice: a bright pulse source through three formant filters.
struct Formants { double f1, f2, f3; };

Formants vowel(char v)
{
    switch (v) {
    case 'a': return {1150, 1750, 3400};
    case 'e': return {750, 2600, 3700};
    case 'i': return {480, 3100, 4100};
    case 'o': return {800, 1250, 3200};
    case 'u': return {520, 1000, 3000};
    case 'n': return {380, 1900, 3300};
    // Any other letter gets these middle values.
    default: return {1000, 1800, 3400};
    }
}

// Recipes fill this with positional brace lists, so the field order is part of every sound: start,
// dur, f0a, f0b, v0, v1, amp, rough, breath, vibrato, trill, attack, release. Reordering or
// inserting fields changes them all.
struct Syllable {
    double start = 0, dur = 0.2;
    double f0a = 900, f0b = 800;
    char v0 = 'a', v1 = 'a';
    double amp = 1;
    double rough = 0.2;  // 0 .. 1 harsh squawk
    double breath = 0.15;
    double vibrato = 0.02;
    double trill = 0;    // Hz of a purring amplitude trill, 0 = none
    double attack = 0.015, release = 0.05;
};

void voice(Buf& b, Rng& r, const Syllable& s)
{
    size_t start = size_t(s.start * kSr), len = size_t(s.dur * kSr);
    ensure(b, start + len);
    // Default-constructed f1..f3 pass the signal through until the first retune at i = 0; roughLp
    // turns white noise into a slow random wobble.
    Biquad f1, f2, f3, roughLp = lowpass(70);
    // The oscillator phase starts at a random point in [0, 1).
    double ph = r.uni(), trillPh = 0;
    for (size_t i = 0; i < len; ++i) {
        double t = double(i) / len;
        double sec = i / kSr;
        // Formants are recomputed every 32 samples. The move from v0 to v1 completes at t = 1/2.2,
        // about 45% of the way in; for example, t = 0.2 gives k = 0.44.
        if (i % 32 == 0) {
            Formants a = vowel(s.v0), c = vowel(s.v1);
            double k = std::min(1.0, t * 2.2);
            f1.retune(bandpass(a.f1 + (c.f1 - a.f1) * k, 5));
            f2.retune(bandpass(a.f2 + (c.f2 - a.f2) * k, 8));
            f3.retune(bandpass(a.f3 + (c.f3 - a.f3) * k, 10));
        }
        double rn = roughLp.run(r.noise()) * 6;
        // Pitch moves linearly from f0a to f0b, with a 6 Hz vibrato whose relative depth is
        // vibrato and a jitter scaled by rough.
        double f0 = (s.f0a + (s.f0b - s.f0a) * t) * (1 + s.vibrato * std::sin(kTau * 6 * sec)) * (1 + s.rough * 0.08 * rn);
        double dt = f0 / kSr;
        ph += dt;
        if (ph >= 1)
            ph -= 1;
        // Band-limited sawtooth (poly-BLEP).
        double saw = 2 * ph - 1;
        // Just after and just before each wrap, a polynomial correction spanning one phase step
        // smooths the ramp's jump, which reduces aliasing at high pitches.
        if (ph < dt) {
            double x = ph / dt;
            saw -= x + x - x * x - 1;
        } else if (ph > 1 - dt) {
            double x = (ph - 1) / dt;
            saw -= x * x + x + x + 1;
        }
        double src = saw * (1 + s.rough * 0.9 * rn) + s.breath * r.noise();
        // The three formants are weighted 1, 0.7 and 0.35. The final factor 3 below only matters
        // relative to other events in the same buffer, because finish normalises afterwards.
        double out = f1.run(src) * 1.0 + f2.run(src) * 0.7 + f3.run(src) * 0.35;
        double env = std::min(1.0, sec / s.attack) * std::min(1.0, (s.dur - sec) / s.release);
        if (s.trill > 0) {
            trillPh += s.trill / kSr;
            // The trill swings the envelope between 0.1 and 1.0.
            env *= 0.55 + 0.45 * std::sin(kTau * trillPh);
        }
        b[start + i] += float(s.amp * env * out * 3);
    }
}

Buf finish(Buf b, double peak = 0.85)
{
    normalise(b, peak);
    // Drop the inaudible tail of long ringing partials, keeping a short fade.
    size_t last = 0;
    // Finds the last sample above 0.003 after normalising, then cuts or pads the buffer to that
    // point plus 30 ms; an empty buffer becomes 30 ms of silence.
    for (size_t i = 0; i < b.size(); ++i)
        if (std::abs(b[i]) > 0.003f)
            last = i;
    b.resize(std::min(b.size(), last + 1) + size_t(0.03 * kSr), 0.0f);
    fadeEdges(b, 0.001, 0.03);
    return b;
}

// ---- parrot voice ----------------------------------------------------------------------------

Buf squawk(unsigned seed, double f0a, double f0b, double dur, double rough)
{
    Rng r(seed);
    Buf b;
    // In Syllable order: pitch from f0a to f0b, vowel from a to o, full amplitude, the given
    // roughness, breath 0.3 and vibrato 0.03.
    voice(b, r, {0, dur, f0a, f0b, 'a', 'o', 1, rough, 0.3, 0.03});
    return finish(b);
}

Buf pokeEnd2()
{
    Rng r(12);
    Buf b;
    // A soft nasal n-to-u syllable at half volume, then, after a 0.06 s gap, a long rough squawk.
    voice(b, r, {0, 0.16, 520, 470, 'n', 'u', 0.5, 0.1, 0.2});
    voice(b, r, {0.22, 0.42, 980, 700, 'a', 'o', 1, 0.7, 0.3, 0.04});
    return finish(b);
}

Buf horn()
{
    Rng r(3);
    Buf b;
    // The poke lands (a soft bonk), then a clown-horn honk as the beak flies open.
    thump(b, 0, 260, 140, 0.03, 0.6);
    voice(b, r, {0.17, 0.16, 380, 440, 'o', 'a', 1, 0.5, 0.05, 0.01});
    voice(b, r, {0.35, 0.3, 440, 360, 'a', 'o', 1, 0.6, 0.05, 0.01});
    return finish(b);
}

Buf pokeBody()
{
    Rng r(4);
    Buf b;
    voice(b, r, {0, 0.18, 560, 380, 'u', 'o', 1, 0.4, 0.3});
    // Four short high chirps 0.13 s apart, each 60 Hz lower than the one before.
    for (int i = 0; i < 4; ++i)
        voice(b, r, {0.3 + i * 0.13, 0.09, 1350 - i * 60.0, 1200 - i * 60.0, 'i', 'e', 0.6, 0.1, 0.5, 0.02, 0, 0.008, 0.03});
    return finish(b);
}

Buf giggle(unsigned seed, int count, double top)
{
    Rng r(seed);
    Buf b;
    for (int i = 0; i < count; ++i) {
        // Pitch steps down by 35% of top across count syllables, so with 9 and 1500 the last
        // syllable starts near 1033 Hz; amplitude drops 0.03 per syllable.
        double f = top - i * (top * 0.35 / count);
        voice(b, r, {i * 0.12, 0.075, f, f * 0.9, 'i', 'e', 0.8 - i * 0.03, 0.15, 0.55, 0.02, 0, 0.006, 0.025});
    }
    return finish(b);
}

Buf laughter()
{
    Rng r(21);
    Buf b;
    const double f[] = {1150, 1100, 1050, 1000};
    // Three short syllables 0.2 s apart, then a long falling one from 0.62 s.
    for (int i = 0; i < 3; ++i)
        voice(b, r, {i * 0.2, 0.13, f[i], f[i] * 0.92, 'a', 'a', 0.9, 0.3, 0.45, 0.02, 0, 0.008, 0.04});
    voice(b, r, {0.62, 0.5, 980, 680, 'a', 'o', 1, 0.4, 0.45, 0.05});
    return finish(b, 0.8);
}

Buf taunt()
{
    Rng r(5);
    Buf b;
    // Sol-mi-la-sol-mi, sung nasally.
    const double notes[] = {784, 659, 880, 784, 659};
    for (int i = 0; i < 5; ++i) {
        double dur = i == 4 ? 0.7 : 0.26;
        // Notes start 2% sharp and are 0.3 s apart with 0.26 s durations; the last is 0.7 s long,
        // falls to 90% and has more vibrato.
        voice(b, r, {i * 0.3, dur, notes[i] * 1.02, notes[i] * (i == 4 ? 0.9 : 1.0), 'n', 'a', 1, 0.15, 0.15, i == 4 ? 0.05 : 0.02, 0, 0.01, 0.05});
    }
    return finish(b);
}

Buf purr(unsigned seed, double f0a, double f0b, double dur)
{
    Rng r(seed);
    Buf b;
    // A trill of 26 Hz gives the purring pulse, and a peak of 0.6 makes it quieter than the
    // default 0.85.
    voice(b, r, {0, dur, f0a, f0b, 'u', 'o', 0.8, 0.1, 0.25, 0.02, 26, 0.05, 0.15});
    return finish(b, 0.6);
}

// The blender switch animation starts its sound at its first frame and presses the button at
// frame 8, so the click comes 0.8 s in, after a little hum of anticipation.
Buf switchSound(unsigned seed, Syllable reaction)
{
    Rng r(seed);
    Buf b;
    voice(b, r, {0.15, 0.18, 620, 700, 'u', 'u', 0.35, 0.05, 0.2, 0.02, 0, 0.03, 0.08});
    voice(b, r, {0.4, 0.22, 700, 640, 'u', 'o', 0.35, 0.05, 0.2, 0.02, 0, 0.03, 0.08});
    const double click = 0.8;
    noiseBurst(b, r, click, 0.02, 1500, 9000, 0.0005, 0.004, 0.8);
    ring(b, click, 2400, 0.012, 0.4);
    // The reaction's own start value is overwritten, placing it 0.08 s after the click.
    reaction.start = click + 0.08;
    voice(b, r, reaction);
    return finish(b);
}

Buf cloth()
{
    Rng r(8);
    Buf b;
    // The sound starts on the frame where the towel snaps: the crack, then its flapping swish.
    noiseBurst(b, r, 0.01, 0.05, 800, 10000, 0.0003, 0.006, 1.2);
    ring(b, 0.01, 1900, 0.01, 0.5);
    const size_t start = size_t(0.06 * kSr), len = size_t(0.34 * kSr);
    ensure(b, start + len);
    Biquad bp;
    for (size_t i = 0; i < len; ++i) {
        double t = double(i) / len;
        if (i % 32 == 0)
            bp.retune(bandpass(2600 - 1800 * t, 1.2));
        double env = std::sin(M_PI * t) * (0.7 + 0.3 * std::sin(kTau * 9 * t));
        b[start + i] += float(0.6 * env * bp.run(r.noise()));
    }
    return finish(b);
}

Buf tomatoHit()
{
    Rng r(9);
    Buf b;
    noiseBurst(b, r, 0, 0.25, 80, 1800, 0.002, 0.05, 1.0);
    thump(b, 0, 180, 70, 0.05, 0.9);
    voice(b, r, {0.1, 0.28, 1050, 820, 'a', 'a', 0.9, 0.8, 0.35, 0.03});
    return finish(b);
}

// ---- kitchen sounds --------------------------------------------------------------------------

Buf shatter(unsigned seed, double loF, double hiF, int shards, double spread, double thud, double maxDecay)
{
    Rng r(seed);
    Buf b;
    thump(b, 0, 160, 70, 0.04, thud);
    noiseBurst(b, r, 0, 0.18, loF, 11000, 0.0005, 0.05, 0.9);
    for (int i = 0; i < shards; ++i) {
        // Raising a uniform value to the power 1.6 bunches the shard times toward the start. The
        // amplitude factor falls to about 0.29 at spread, and 40% of shards add a higher overtone.
        double t0 = std::pow(r.uni(), 1.6) * spread;
        double f = r.range(loF, hiF);
        ring(b, t0, f, r.range(maxDecay * 0.15, maxDecay), r.range(0.1, 0.35) * (1 - t0 / (spread * 1.4)), r.range(0, kTau));
        if (r.uni() < 0.4)
            ring(b, t0, f * r.range(1.4, 2.7), r.range(0.01, 0.06), r.range(0.05, 0.15));
    }
    return finish(b);
}

Buf spoon()
{
    Rng r(31);
    Buf b;
    const double times[] = {0, 0.14, 0.23, 0.29};
    for (int k = 0; k < 4; ++k) {
        // Four taps of decreasing loudness, each ringing four partials detuned by up to 3%.
        double a = 1.0 - k * 0.22;
        const double partials[] = {2150, 3490, 5620, 7310};
        for (int i = 0; i < 4; ++i)
            ring(b, times[k], partials[i] * r.range(0.97, 1.03), r.range(0.08, 0.25) * (1 - k * 0.15), a * (0.5 - i * 0.08));
        noiseBurst(b, r, times[k], 0.01, 3000, 10000, 0.0002, 0.002, 0.4 * a);
    }
    return finish(b);
}

Buf apple()
{
    Rng r(32);
    Buf b;
    thump(b, 0, 180, 80, 0.07, 1);
    noiseBurst(b, r, 0, 0.15, 300, 1800, 0.003, 0.04, 0.6);
    thump(b, 0.25, 160, 90, 0.04, 0.35);
    thump(b, 0.38, 150, 90, 0.03, 0.2);
    return finish(b);
}

Buf bananaPeel()
{
    Rng r(33);
    Buf b;
    // A falling whistle first, then the landing thump and noise at 0.47 s.
    glide(b, 0, 0.45, 1900, 420, 0.7);
    thump(b, 0.47, 140, 60, 0.08, 1);
    noiseBurst(b, r, 0.47, 0.2, 200, 1500, 0.004, 0.05, 0.5);
    return finish(b);
}

Buf cleaver()
{
    Rng r(34);
    Buf b;
    noiseBurst(b, r, 0, 0.06, 4000, 11000, 0.001, 0.02, 0.5);
    for (double f : {3020.0, 4730.0, 6210.0, 8100.0})
        ring(b, 0, f, 0.2, 0.25);
    thump(b, 0.05, 240, 120, 0.03, 0.9);
    ring(b, 0.05, 420, 0.05, 0.4);
    noiseBurst(b, r, 0.05, 0.06, 200, 3000, 0.0005, 0.015, 0.6);
    return finish(b);
}

Buf pan()
{
    Rng r(35);
    Buf b;
    const double partials[] = {221, 537, 880, 1312, 1790, 2410};
    const double decays[] = {0.32, 0.26, 0.2, 0.15, 0.11, 0.09};
    for (int i = 0; i < 6; ++i)
        ring(b, 0, partials[i], decays[i], 0.5 / (1 + i * 0.4), r.range(0, kTau));
    noiseBurst(b, r, 0, 0.02, 1000, 9000, 0.0002, 0.004, 0.6);
    // Three later rattles reuse partials 1..4 at 30% of decays 0..3.
    for (double t : {0.32, 0.46, 0.54})
        for (int i = 0; i < 4; ++i)
            ring(b, t, partials[i + 1] * r.range(0.98, 1.02), decays[i] * 0.3, 0.15);
    return finish(b);
}

Buf radish()
{
    Rng r(36);
    Buf b;
    thump(b, 0, 170, 90, 0.05, 0.8);
    // Seven crunches at random times within the first 0.22 s.
    for (int i = 0; i < 7; ++i)
        noiseBurst(b, r, r.range(0, 0.22), 0.03, 1200, 4500, 0.0005, 0.008, r.range(0.4, 0.9));
    return finish(b);
}

Buf teapot()
{
    // shatter's result is already normalised and trimmed; the rattle is added to it and finish
    // runs again.
    Buf b = shatter(37, 1300, 5200, 26, 0.35, 0.8, 0.07);
    Rng r(38);
    // The lid rattles to rest.
    double t = 0.35, gap = 0.09;
    for (int i = 0; i < 9; ++i) {
        ring(b, t, 2750 * r.range(0.98, 1.02), 0.03, 0.25 * (1 - i * 0.09));
        ring(b, t, 4100, 0.02, 0.1 * (1 - i * 0.09));
        t += gap;
        // Gaps shrink by 20% each bounce (0.09, 0.072, 0.058 s and so on), so the ninth tap lands
        // near 0.72 s at 28% of the first amplitude.
        gap *= 0.8;
    }
    return finish(b);
}

Buf splat(unsigned seed)
{
    Rng r(seed);
    Buf b;
    double dur = r.range(0.18, 0.26);
    size_t len = size_t(dur * kSr);
    ensure(b, len);
    Biquad lp;
    for (size_t i = 0; i < len; ++i) {
        double t = double(i) / len;
        if (i % 32 == 0)
            lp.retune(lowpass(2400 * std::pow(0.12, t) + 200, 2.5));
        double env = std::min(1.0, t * 60) * std::exp(-t * 4);
        b[i] += float(env * lp.run(r.noise()));
    }
    thump(b, 0, r.range(120, 160), 60, 0.05, 0.8);
    // One to three rising drips follow the splash.
    int drips = 1 + int(r.uni() * 3);
    for (int i = 0; i < drips; ++i)
        glide(b, dur + i * r.range(0.08, 0.14), 0.04, r.range(400, 600), r.range(900, 1300), 0.25);
    return finish(b);
}

Buf foot(unsigned seed, int steps, double heavy)
{
    Rng r(seed);
    Buf b;
    for (int i = 0; i < steps; ++i) {
        // Steps are 0.16 s apart; heavy raises the thump's pitch, lengthens its decay and scales
        // the low rumble.
        double t = i * 0.16;
        thump(b, t, 110 + heavy * 20, 50, 0.05 + heavy * 0.04, 1);
        noiseBurst(b, r, t, 0.08, 60, 600, 0.002, 0.03, 0.6 * heavy);
        // Talons tapping the wood.
        noiseBurst(b, r, t + 0.005, 0.012, 2500, 9000, 0.0003, 0.003, 0.5);
        ring(b, t + 0.005, r.range(2800, 3400), 0.01, 0.2);
    }
    return finish(b);
}

// ---- loops -----------------------------------------------------------------------------------

// Filters noise around a circle: after a few warm-up passes the filter's state has forgotten where
// it started, so the result is exactly periodic with the buffer's length.
Buf circularNoise(Rng& r, size_t len, double lo, double hi)
{
    Buf raw(len);
    for (float& v : raw)
        v = float(r.noise());
    Biquad hp1 = highpass(lo), hp2 = highpass(lo), lp1 = lowpass(hi), lp2 = lowpass(hi);
    Buf out(len);
    // Filter state carries from pass to pass and each pass overwrites out, so only the third pass
    // remains.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < len; ++i)
            out[i] = float(lp2.run(lp1.run(hp2.run(hp1.run(raw[i])))));
    return out;
}

// "zolto_sprays.wav": a grab and a slosh, then pump-spray hiss looping in samples 24256..37486.
Buf sprays()
{
    // The window is L = 13230 samples long, and the buffer runs 0.32 s past e to hold the fade.
    const size_t s = 24256, e = 37486, L = e - s;
    const size_t total = e + size_t(0.32 * kSr);
    Rng r(50);
    Buf hiss = circularNoise(r, L, 2200, 8500);
    Buf body = circularNoise(r, L, 500, 2000);
    Buf b(total, 0.0f);
    // Two pump strokes per loop; the envelope is periodic too.
    auto pumps = [&](size_t k) {
        // ph runs from 0 to 1 twice per window, so the pump envelope repeats exactly with k.
        double ph = std::fmod(2.0 * double(k) / L, 1.0);
        double pulse = (1 - std::exp(-ph * 60)) * std::exp(-ph * 4.5);
        return 0.35 + 0.65 * pulse;
    };
    for (size_t n = 0; n < total; ++n) {
        // k is the position inside the loop, so n = s and n = e both give 0. Adding 8L keeps the
        // unsigned subtraction from wrapping for n < s, which holds while s < 8L.
        size_t k = (n + L * 8 - s) % L;
        double env;
        double rampIn = 0.1 * kSr;
        if (n < s)
            env = n + rampIn < s ? 0.0 : 1.0 - double(s - n) / rampIn;
        else if (n < e)
            env = 1;
        else
            env = std::max(0.0, 1.0 - double(n - e) / (0.3 * kSr));
        b[n] = float(env * pumps(k) * (hiss[k] * 1.0 + body[k] * 0.25));
    }
    // Before the spray: the bottle is picked up (a knock) and its water sloshes.
    Buf extra;
    thump(extra, 0.32, 200, 110, 0.03, 0.25);
    noiseBurst(extra, r, 0.34, 0.02, 2000, 8000, 0.0003, 0.004, 0.15);
    noiseBurst(extra, r, 0.45, 0.18, 200, 900, 0.03, 0.06, 0.2);
    noiseBurst(extra, r, 0.66, 0.16, 250, 1000, 0.03, 0.05, 0.15);
    // The pickup and slosh are added only where n lies more than 0.2 s before the loop start.
    for (size_t n = 0; n < extra.size() && n + size_t(0.2 * kSr) < s; ++n)
        b[n] += extra[n];
    // Only normalised, not finished, so the length and the window positions stay as given.
    normalise(b, 0.75);
    return b;
}

// "blender.wav": a click and spin-up, a motor with chopping fruit looping in 12943..82548, and a
// spin-down after the window.
Buf blenderMotor()
{
    const size_t s = 12943, e = 82548, L = e - s;
    const size_t total = e + size_t(0.5 * kSr);
    Rng r(51);
    // Every periodic component has a whole number of cycles in the window.
    const double unit = kSr / double(L); // Hz per cycle-per-window
    // k0 is a whole number of cycles per window, so f0 is the nearest such frequency to 118 Hz;
    // kChop and kWobble likewise round 7 Hz and 1.6 Hz to whole cycles.
    const double k0 = std::round(118.0 / unit);
    const double f0 = k0 * unit;
    const double kChop = std::round(7.0 / unit), kWobble = std::round(1.6 / unit);
    Buf grind = circularNoise(r, L, 500, 3200);
    Buf whine = circularNoise(r, L, 3000, 6000);
    auto tone = [&](double phase) {
        double v = 0;
        for (int h = 1; h <= 14; ++h)
            v += std::sin(h * phase + h * 0.7) * (h == 3 ? 0.9 : 1.0 / h);
        return v;
    };
    // Fundamental phase: 0 at the window start, integrated backwards over the spin-up.
    std::vector<double> phase(total);
    const double spinStart = 0.06 * kSr;
    // Phase is zero at s and reaches 2π × k0 at e, so every harmonic matches across the loop
    // point; after e the frequency falls linearly to 15% while the phase keeps integrating.
    for (size_t n = s; n < total; ++n) {
        if (n <= e)
            phase[n] = kTau * f0 * double(n - s) / kSr;
        else {
            double t = double(n - e) / (total - e);
            double f = f0 * (1 - t * 0.85);
            phase[n] = phase[n - 1] + kTau * f / kSr;
        }
    }
    // n-- > 0 visits s-1 down to 0. The spin-up frequency rises as a square root from 15% at
    // spinStart to the full f0 at s, integrated backwards from phase[s].
    for (size_t n = s; n-- > 0;) {
        double t = n < spinStart ? 0 : double(n - spinStart) / (s - spinStart);
        double f = f0 * (0.15 + 0.85 * std::sqrt(t));
        phase[n] = phase[n + 1] - kTau * f / kSr;
    }
    Buf b(total, 0.0f);
    for (size_t n = 0; n < total; ++n) {
        size_t k = (n + L * 8 - s) % L;
        double env;
        // Silent for the first 0.06 s, then a square-root swell to full level at s, then a linear
        // fade to zero at the end.
        if (n < spinStart)
            env = 0;
        else if (n < s)
            env = std::sqrt(double(n - spinStart) / (s - spinStart));
        else if (n < e)
            env = 1;
        else
            env = std::max(0.0, 1.0 - double(n - e) / (total - e));
        double chop = 0.75 + 0.25 * std::sin(kTau * kChop * k / L);
        double wob = 1 + 0.08 * std::sin(kTau * kWobble * k / L);
        double v = 0.45 * tone(phase[n]) * wob + 0.5 * grind[k] * chop * 3 + 0.25 * whine[k] * 3;
        b[n] = float(env * v);
    }
    // The switch click before the motor starts.
    Buf click;
    noiseBurst(click, r, 0.005, 0.02, 1500, 9000, 0.0003, 0.004, 1.0);
    ring(click, 0.005, 2100, 0.01, 0.5);
    // The click is added only before s, so the loop window stays purely periodic.
    for (size_t n = 0; n < click.size() && n < s; ++n)
        b[n] += click[n];
    normalise(b, 0.7);
    return b;
}

} // namespace

std::vector<SoundJob> soundJobs()
{
    // Each entry pairs a sound name with its recipe; lambdas fix the seed and parameters, so
    // variants such as the four splats differ only by seed.
    std::vector<SoundJob> jobs = {
        // The parrot.
        {"zolto_poke_end", [] { return squawk(11, 820, 600, 0.5, 0.6); }},
        {"zolto_poke_end2", pokeEnd2},
        {"horn", horn},
        {"zolto_poke_body", pokeBody},
        {"zolto_giggling3", [] { return giggle(13, 9, 1500); }},
        {"zolto_cloth", cloth},
        {"swipe01", [] { return purr(14, 560, 700, 0.55); }},
        {"swipe02", [] { return purr(15, 700, 540, 0.6); }},
        {"swipe03", [] { return purr(16, 600, 620, 0.7); }},
        {"zolto_sprays", sprays},
        {"zolto_blender", [] { return switchSound(17, {0, 0.45, 900, 1500, 'i', 'e', 1, 0.2, 0.2, 0.04}); }},
        {"zolto_blender_off", [] { return switchSound(18, {0, 0.5, 1000, 600, 'a', 'o', 1, 0.3, 0.25, 0.03}); }},
        {"tomato_hit", tomatoHit},
        {"nja_nja_nja_nja_njaaa_final", taunt},
        {"zolto_laughter", laughter},
        // The kitchen.
        {"spoon", spoon},
        {"glass_breake", [] { return shatter(40, 2500, 9000, 45, 0.4, 0.6, 0.045); }},
        {"break_plate", [] { return shatter(41, 1200, 5000, 30, 0.3, 1.0, 0.08); }},
        {"apple", apple},
        {"bananaPeel", bananaPeel},
        {"cleaver", cleaver},
        {"pan", pan},
        {"raddish", radish},
        {"teapot", teapot},
        {"tomato_splat01", [] { return splat(60); }},
        {"tomato_splat02", [] { return splat(61); }},
        {"tomato_splat03", [] { return splat(62); }},
        {"tomato_splat04", [] { return splat(63); }},
        {"blender", blenderMotor},
        {"zoltoFoot", [] { return foot(70, 1, 0.5); }},
        {"zoltoFoot3", [] { return foot(71, 2, 0.4); }},
        {"zoltoFoot4", [] { return foot(72, 1, 1.0); }},
        {"zoltoFoot5", [] { return foot(73, 3, 0.3); }},
    };
    return jobs;
}

bool writeWav(const QString& path, const std::vector<float>& samples)
{
    QByteArray data;
    data.reserve(int(44 + samples.size() * 2));
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { data.append(char(v & 0xff)); data.append(char(v >> 8)); };
    // Sample data size in bytes, two per 16-bit sample; the RIFF size field is this plus the 36
    // header bytes that follow it.
    const uint32_t bytes = uint32_t(samples.size() * 2);
    data.append("RIFF");
    u32(36 + bytes);
    data.append("WAVE");
    data.append("fmt ");
    // fmt chunk of 16 bytes: format, channels, rate, byte rate (rate × 2 for one 16-bit channel),
    // block align 2 and 16 bits per sample, all little-endian through u16 and u32.
    u32(16);
    u16(1);              // PCM
    u16(1);              // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(bytes);
    for (float v : samples) {
        // Clamped to [-1, 1] and scaled by 32767, so 0.5 rounds to 16384 and -1 gives -32767.
        long s = std::lround(std::clamp(double(v), -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(s)));
    }
    // QSaveFile replaces the target only on commit, and the function returns false if opening or
    // committing fails.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

}
