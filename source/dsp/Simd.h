#pragma once

// Four floats operated on lane by lane. Every operation is one IEEE single-precision operation per
// lane, so a result is the same bits whichever implementation computes it: SSE2 (baseline on x86-64,
// the Linux and Windows builds) or plain scalar code (everything else, Apple silicon included).
// Shuffles only move lanes.

#if (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) && ! defined(SORVEL_NO_SIMD)
 #define SORVEL_HAS_SSE2 1
 #include <emmintrin.h>
#else
 #define SORVEL_HAS_SSE2 0
#endif

namespace sorvel::simd
{
/** Portable lanes: the reference for what each operation means. */
struct ScalarFloat4
{
    float v[4];

    ScalarFloat4() = default;
    explicit ScalarFloat4 (float x) noexcept : v { x, x, x, x } {}
    ScalarFloat4 (float a, float b, float c, float d) noexcept : v { a, b, c, d } {}

    static ScalarFloat4 load (const float* p) noexcept { return { p[0], p[1], p[2], p[3] }; }
    void store (float* p) const noexcept { p[0] = v[0]; p[1] = v[1]; p[2] = v[2]; p[3] = v[3]; }
    float lane0() const noexcept { return v[0]; }
    float lane1() const noexcept { return v[1]; }

    friend ScalarFloat4 operator+ (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] }; }
    friend ScalarFloat4 operator- (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] }; }
    friend ScalarFloat4 operator* (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] }; }
    friend ScalarFloat4 operator/ (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0] / b.v[0], a.v[1] / b.v[1], a.v[2] / b.v[2], a.v[3] / b.v[3] }; }

    /** Per lane value < limit ? value : limit, so a NaN gives the limit. */
    friend ScalarFloat4 atMost (ScalarFloat4 value, ScalarFloat4 limit) noexcept
    {
        ScalarFloat4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = value.v[i] < limit.v[i] ? value.v[i] : limit.v[i];
        return r;
    }

    /** Per lane value > limit ? value : limit, so a NaN gives the limit. */
    friend ScalarFloat4 atLeast (ScalarFloat4 value, ScalarFloat4 limit) noexcept
    {
        ScalarFloat4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = value.v[i] > limit.v[i] ? value.v[i] : limit.v[i];
        return r;
    }

    /** [a0 b0 a1 b1] */
    static ScalarFloat4 interleaveLow (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0], b.v[0], a.v[1], b.v[1] }; }
    /** [a2 b2 a3 b3] */
    static ScalarFloat4 interleaveHigh (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[2], b.v[2], a.v[3], b.v[3] }; }
    /** [a0 a2 b0 b2] */
    static ScalarFloat4 evenLanes (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0], a.v[2], b.v[0], b.v[2] }; }
    /** [a1 a3 b1 b3] */
    static ScalarFloat4 oddLanes (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[1], a.v[3], b.v[1], b.v[3] }; }
    /** [a0 a1 b0 b1] */
    static ScalarFloat4 lowHalves (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[0], a.v[1], b.v[0], b.v[1] }; }
    /** [a2 a3 b0 b1] */
    static ScalarFloat4 highThenLow (ScalarFloat4 a, ScalarFloat4 b) noexcept { return { a.v[2], a.v[3], b.v[0], b.v[1] }; }
    /** [a2 a3 a2 a3] */
    static ScalarFloat4 highHalf (ScalarFloat4 a) noexcept { return { a.v[2], a.v[3], a.v[2], a.v[3] }; }
};

#if SORVEL_HAS_SSE2
struct SseFloat4
{
    __m128 v;

    SseFloat4() = default;
    SseFloat4 (__m128 x) noexcept : v (x) {}
    explicit SseFloat4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    SseFloat4 (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}

    static SseFloat4 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend SseFloat4 operator+ (SseFloat4 a, SseFloat4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    friend SseFloat4 operator- (SseFloat4 a, SseFloat4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    friend SseFloat4 operator* (SseFloat4 a, SseFloat4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
    friend SseFloat4 operator/ (SseFloat4 a, SseFloat4 b) noexcept { return _mm_div_ps (a.v, b.v); }

    friend SseFloat4 atMost (SseFloat4 value, SseFloat4 limit) noexcept { return _mm_min_ps (value.v, limit.v); } // MINPS: value < limit ? value : limit
    friend SseFloat4 atLeast (SseFloat4 value, SseFloat4 limit) noexcept { return _mm_max_ps (value.v, limit.v); } // MAXPS: value > limit ? value : limit

    static SseFloat4 interleaveLow (SseFloat4 a, SseFloat4 b) noexcept { return _mm_unpacklo_ps (a.v, b.v); }
    static SseFloat4 interleaveHigh (SseFloat4 a, SseFloat4 b) noexcept { return _mm_unpackhi_ps (a.v, b.v); }
    static SseFloat4 evenLanes (SseFloat4 a, SseFloat4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)); }
    static SseFloat4 oddLanes (SseFloat4 a, SseFloat4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)); }
    static SseFloat4 lowHalves (SseFloat4 a, SseFloat4 b) noexcept { return _mm_movelh_ps (a.v, b.v); }
    static SseFloat4 highThenLow (SseFloat4 a, SseFloat4 b) noexcept { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (1, 0, 3, 2)); }
    static SseFloat4 highHalf (SseFloat4 a) noexcept { return _mm_movehl_ps (a.v, a.v); }
};

using Float4 = SseFloat4;
#else
using Float4 = ScalarFloat4;
#endif
} // namespace sorvel::simd
