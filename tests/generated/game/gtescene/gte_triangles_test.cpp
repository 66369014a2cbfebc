// The model's primitive-type routines on the machine's GTE: every member on
// a run of front-facing, back-facing, degenerate and failing triangles,
// against the same GTE commands run directly (screen coordinates, depths,
// lit colours), with the links, command bytes and early-written words of
// each member.
#include "generated/game/gte/gte_lib_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRecords = 0x80120000u, kVerts = 0x80128000u, kNormals = 0x8012A000u;
constexpr uint32_t kOtHeader = 0x8010E9C8u, kTable = 0x80130000u, kPackets = 0x80140000u;
constexpr uint32_t kSemi = 0x80119E90u;

enum Packet { F3, G3, FT3, GT3 };
enum Lit { NONE, NCCS, NCDS, NCCT, NCDT };
enum Colours { RECORD, RECORD_GOURAUD, TEX_COLOUR, TEX_GOURAUD, TEX_GREY, TEX_25 };

struct Member {
    uint32_t routine;
    bool with;
    uint32_t size;
    Packet packet;
    Lit lit;
    Colours colours;
    uint8_t v[3], n[3];
    bool reverse;
};

const Member kMembers[] = {
    {0x8005FA84u, false, 16, F3, NONE, RECORD, {8, 10, 12}, {0, 0, 0}, false},
    {0x8005FBC0u, true, 16, F3, NONE, RECORD, {10, 12, 14}, {8, 0, 0}, false},
    {0x8005FD00u, true, 16, F3, NCCS, RECORD, {10, 12, 14}, {8, 0, 0}, false},
    {0x8005FE48u, true, 16, F3, NCDS, RECORD, {10, 12, 14}, {8, 0, 0}, false},
    {0x8005FF94u, false, 24, G3, NONE, RECORD_GOURAUD, {16, 18, 20}, {0, 0, 0}, false},
    {0x800600DCu, true, 20, G3, NONE, RECORD, {10, 14, 18}, {8, 12, 16}, false},
    {0x8006021Cu, true, 20, G3, NCCT, RECORD, {10, 14, 18}, {8, 12, 16}, false},
    {0x800603ACu, true, 20, G3, NCDT, RECORD, {10, 14, 18}, {8, 12, 16}, false},
    {0x8006189Cu, false, 28, FT3, NONE, TEX_COLOUR, {20, 22, 24}, {0, 0, 0}, false},
    {0x80061A08u, true, 24, FT3, NONE, TEX_GREY, {18, 20, 22}, {16, 0, 0}, false},
    {0x80061B6Cu, true, 24, FT3, NCCS, TEX_GREY, {18, 20, 22}, {16, 0, 0}, false},
    {0x80061CDCu, true, 24, FT3, NCDS, TEX_GREY, {18, 20, 22}, {16, 0, 0}, false},
    {0x80061E4Cu, false, 36, GT3, NONE, TEX_GOURAUD, {28, 30, 32}, {0, 0, 0}, false},
    {0x80061FC4u, true, 28, FT3, NONE, TEX_25, {18, 22, 26}, {16, 20, 24}, false},
    {0x80062120u, true, 28, GT3, NCCT, TEX_GREY, {18, 22, 26}, {16, 20, 24}, false},
    {0x800622D4u, true, 28, GT3, NCDT, TEX_GREY, {18, 22, 26}, {16, 20, 24}, false},
    {0x80062488u, true, 28, GT3, NCCT, TEX_GREY, {18, 22, 26}, {16, 20, 24}, true},
};
constexpr uint32_t kWords[4] = {4, 6, 7, 9};

class GteTriangles : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        scene();
    }
    // The camera, the lights, the vertices and normals, an empty table.
    void scene() {
        load_rotation(gte::kIdentity, {0, 0, 1000});
        gte_write_ctrl(&ctx, 24, 160u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 500);
        gte_write_ctrl(&ctx, 27, 0xFFFFF000u);
        gte_write_ctrl(&ctx, 28, 0x01800000u);
        gte_write_ctrl(&ctx, 29, 0x155);
        // Lights: direction rows and colour columns, a background and far colour.
        const uint32_t light[5] = {0x00000800u, 0x0000F800u, 0x00000800u, 0x08000000u, 0x0800u};
        for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, 8 + k, light[k]);
        const uint32_t colour[5] = {0x08001000u, 0x00000400u, 0x00001000u, 0x04000000u, 0x0C00u};
        for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, 16 + k, colour[k]);
        for (unsigned k = 13; k < 16; ++k) gte_write_ctrl(&ctx, k, 0x100u * (k - 12));
        for (unsigned k = 21; k < 24; ++k) gte_write_ctrl(&ctx, k, 0x400u * (k - 20));
        // Vertices: a front-facing triangle (0, 1, 2), its mirror (0, 2, 1)
        // faces away, (0, 3, 4) lies on a line, (5, 1, 2) lies behind the eye.
        const int verts[6][3] = {{-100, -100, 0}, {100, -100, 200}, {-100, 100, 400}, {0, 0, 0}, {50, 50, 0},
                                 {0, 0, -1200}};
        for (uint32_t i = 0; i < 6; ++i) set_short_vector(kVerts + 8 * i, verts[i][0], verts[i][1], verts[i][2]);
        const int normals[3][3] = {{0, 0, -4096}, {2896, 0, -2896}, {0, -4096, 0}};
        for (uint32_t i = 0; i < 3; ++i)
            set_short_vector(kNormals + 8 * i, normals[i][0], normals[i][1], normals[i][2]);
        set_word(kOtHeader + 4, kTable);
        set_word(kOtHeader + 8, 100);
        for (uint32_t s = 0; s < 1024; ++s) set_word(kTable + 4 * s, 0x00FFFFFFu | (s == 70 ? 0x11000000u : 0));
    }

    // A record of the member for the vertex triple t, with colour words
    // and texture words of its own.
    void put_record(const Member& m, uint32_t at, const std::array<uint16_t, 3>& t, uint8_t command) {
        for (uint32_t b = 0; b < m.size; ++b) set_byte(at + b, static_cast<uint8_t>(0x40 + b));
        set_byte(at + 3, command);
        for (int k = 0; k < 3; ++k) {
            set_half(at + m.v[k], t[k]);
            if (m.lit == NCCT || m.lit == NCDT || (m.lit != NONE && k == 0)) set_half(at + m.n[k], static_cast<uint16_t>(k));
        }
        if (m.colours == RECORD || m.colours == RECORD_GOURAUD) set_word(at + 4, 0x20604080u | (m.packet == G3 ? 0x10000000u : 0));
    }
    // Runs the member over `count` records with the depth shift 2.
    uint32_t run(const Member& m, uint32_t count) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        if (m.with) {
            for (uint32_t k : {0u, 1u, 2u, 3u}) set_word(sp + 16 + 4 * k, std::array<uint32_t, 4>{count, 2, kOtHeader, 0}[k]);
            return call_routine(m.routine, kRecords, kVerts, kNormals, kPackets);
        }
        for (uint32_t k : {0u, 1u, 2u}) set_word(sp + 16 + 4 * k, std::array<uint32_t, 3>{2, kOtHeader, 0}[k]);
        return call_routine(m.routine, kRecords, kVerts, kPackets, count);
    }
    // The GTE's own answers for vertex triple t: screen words, the slot and
    // the lit colours (RGB0..2 of the member's command on RGBC).
    struct Want {
        uint32_t sxy[3];
        uint32_t slot;
        uint32_t rgb[3];
    };
    Want want(const Member& m, const std::array<uint16_t, 3>& t, uint32_t rgbc) {
        Want w{};
        for (unsigned k = 0; k < 3; ++k) {
            gte_write_data(&ctx, 2 * k, word(kVerts + 8 * t[k]));
            gte_write_data(&ctx, 2 * k + 1, word(kVerts + 8 * t[k] + 4));
        }
        gte_execute(&ctx, 0x00280030u);
        for (unsigned k = 0; k < 3; ++k) w.sxy[k] = gte_read_data(&ctx, 12 + k);
        gte_execute(&ctx, 0x0158002Du);
        w.slot = kTable + 4 * (((gte_read_data(&ctx, 7) - 100u) >> 2) & 0xFFFF);
        if (m.lit != NONE) {
            gte_write_data(&ctx, 6, rgbc);
            const unsigned n = m.lit == NCCT || m.lit == NCDT ? 3 : 1;
            for (unsigned k = 0; k < n; ++k) {
                gte_write_data(&ctx, 2 * k, word(kNormals + 8 * k));
                gte_write_data(&ctx, 2 * k + 1, word(kNormals + 8 * k + 4));
            }
            const uint32_t commands[5] = {0, 0x0108041Bu, 0x00E80413u, 0x0118043Fu, 0x00F80416u};
            gte_execute(&ctx, commands[m.lit]);
            for (unsigned k = 0; k < 3; ++k) w.rgb[k] = gte_read_data(&ctx, 20 + k);
        }
        return w;
    }
};

TEST_F(GteTriangles, EveryMemberDrawsTheFrontFacingTriangles) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(testing::Message() << std::hex << m.routine);
        scene();
        const uint8_t command = m.packet == FT3 ? 0x25 : 0x35;
        const std::array<uint16_t, 3> front{0, 1, 2}, back{0, 2, 1}, flat{0, 3, 4}, behind{5, 1, 2};
        const std::array<uint16_t, 3> order[5] = {front, back, flat, behind, front};
        for (uint32_t i = 0; i < 5; ++i) put_record(m, kRecords + m.size * i, order[i], command);
        set_word(kSemi, 1);
        for (uint32_t a = kPackets; a < kPackets + 256; a += 4) set_word(a, 0xEEEEEEEEu);
        // The reverse member draws the back-facing one instead.
        const uint32_t packet = 4 * (kWords[m.packet] + 1);
        const uint32_t end = run(m, 5);
        EXPECT_EQ(end, kPackets + (m.reverse ? 1 : 2) * packet);
        const uint32_t flag_bits = 0x02000000u;
        const std::array<uint16_t, 3>& drawn = m.reverse ? back : front;
        uint32_t rgbc = 0x00808080u | ((command | 2u) << 24u);
        if (m.colours == RECORD) rgbc = word(kRecords + 4) | flag_bits;
        const Want w = want(m, drawn, rgbc);
        // The later packet is first in the slot and names the earlier.
        const uint32_t first = m.reverse ? kPackets : kPackets + packet;
        EXPECT_EQ(word(w.slot) & 0xFFFFFFu, first & 0xFFFFFFu);
        EXPECT_EQ(word(first) >> 24, kWords[m.packet]);
        if (!m.reverse) {
            EXPECT_EQ(word(first) & 0xFFFFFFu, kPackets & 0xFFFFFFu);
            EXPECT_EQ(word(kPackets) & 0xFFFFFFu, 0xFFFFFFu);
        }
        static const uint32_t xy[4][3] = {{8, 12, 16}, {8, 16, 24}, {8, 16, 24}, {8, 20, 32}};
        static const uint32_t col[4][3] = {{4, 4, 4}, {4, 12, 20}, {4, 4, 4}, {4, 16, 28}};
        static const uint32_t tex[4][3] = {{0, 0, 0}, {0, 0, 0}, {12, 20, 28}, {12, 24, 36}};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(word(kPackets + xy[m.packet][k]), w.sxy[k]) << k;
        const uint32_t rec = kRecords + (m.reverse ? m.size : 0);
        if (m.packet == FT3 || m.packet == GT3) {
            for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(word(kPackets + tex[m.packet][k]), word(rec + 4 + 4 * k)) << k;
        }
        const uint32_t c0 = word(kPackets + 4);
        EXPECT_EQ(c0 & flag_bits, flag_bits) << "semi-transparent";
        if (m.lit == NCCS || m.lit == NCDS) {
            EXPECT_EQ(c0, w.rgb[2]);
        } else if (m.lit != NONE) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(word(kPackets + col[m.packet][k]), w.rgb[k]) << k;
        } else {
            switch (m.colours) {
            case RECORD: EXPECT_EQ(c0, word(rec + 4) | flag_bits); break;
            case RECORD_GOURAUD:
                EXPECT_EQ(c0, word(rec + 4) | flag_bits);
                EXPECT_EQ(word(kPackets + 12), word(rec + 8));
                EXPECT_EQ(word(kPackets + 20), word(rec + 12));
                break;
            case TEX_COLOUR: EXPECT_EQ(c0, (word(rec + 16) & 0xFFFFFFu) | 0x26000000u) << "bit 0 cleared"; break;
            case TEX_GOURAUD:
                EXPECT_EQ(c0, (word(rec + 16) & 0xFFFFFFu) | 0x36000000u);
                EXPECT_EQ(word(kPackets + 16), word(rec + 20));
                EXPECT_EQ(word(kPackets + 28), word(rec + 24));
                break;
            case TEX_GREY: EXPECT_EQ(c0, 0x27808080u); break;
            case TEX_25: EXPECT_EQ(c0, 0x27808080u); break;
            }
            if (m.packet == G3 && m.colours == RECORD) {
                EXPECT_EQ(word(kPackets + 12), c0);
                EXPECT_EQ(word(kPackets + 20), c0);
            }
        }
        // Nothing was linked but the drawn ones, and slot 70's top byte stays.
        int linked = 0;
        for (uint32_t s = 0; s < 1024; ++s) linked += (word(kTable + 4 * s) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_EQ(linked, 1);
        EXPECT_EQ(word(kTable + 4 * 70) >> 24, 0x11u);
        // Count 0: the packet pointer back.
        EXPECT_EQ(run(m, 0), kPackets);
    }
}

TEST_F(GteTriangles, CulledRunsAndEarlyWords) {
    // Every triangle culled: the pointer stays; the members that write
    // words before their tests have written them at the pointer.
    for (const Member& m : kMembers) {
        SCOPED_TRACE(testing::Message() << std::hex << m.routine);
        scene();
        for (uint32_t i = 0; i < 2; ++i) put_record(m, kRecords + m.size * i, {0, 3, 4}, 0x24);
        for (uint32_t a = kPackets; a < kPackets + 64; a += 4) set_word(a, 0xEEEEEEEEu);
        set_word(kSemi, 0);
        EXPECT_EQ(run(m, 2), kPackets);
        const bool early_textures = m.routine == 0x8006189Cu || m.routine == 0x80061A08u || m.routine == 0x80061B6Cu ||
                                    m.routine == 0x80061CDCu || m.routine == 0x80061E4Cu;
        const bool early_colour = m.routine == 0x80061A08u || m.routine == 0x80061FC4u;
        EXPECT_EQ(word(kPackets + 12) != 0xEEEEEEEEu, early_textures);
        EXPECT_EQ(word(kPackets + 4) != 0xEEEEEEEEu, early_colour);
        if (m.routine == 0x80061FC4u) { EXPECT_EQ(word(kPackets + 4), 0x25808080u); }
        EXPECT_EQ(word(kPackets), 0xEEEEEEEEu) << "no link";
    }
}

}  // namespace
}  // namespace Tamarind::test
