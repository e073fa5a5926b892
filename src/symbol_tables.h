// The symbol tables of the numbered escape codes.
//
// Each table maps the number after a code character to the Unicode code point
// it stands for. A table starts out filled with its default, the code
// character itself, and is then overwritten by a list of items:
//
//   at(i, cp)                       entry i holds cp;
//   rising(i, j, cp_i, cp_j)        entries i..j hold cp_i, cp_i + 1, ... cp_j;
//   each(i, j, cp)                  entries i..j all hold cp.
//
// The tables are built at compile time. An item outside its table, a rising
// item whose two ranges differ in length, or an index given by two items
// stops the compilation, and so does an entry that is not a Unicode scalar
// value (checked under each table).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace symbol_items {

// One item of a table: entries first..last hold code_point, code_point + step,
// code_point + 2 * step, ...
struct item {
    int32_t first;
    int32_t last;
    int32_t code_point;
    int32_t step;
};

constexpr item at(int32_t index, int32_t code_point)
{
    return {index, index, code_point, 0};
}

constexpr item rising(int32_t first, int32_t last, int32_t first_code_point, int32_t last_code_point)
{
    if (last_code_point - first_code_point != last - first)
        throw "rising item: the index range and the code point range differ in length";
    return {first, last, first_code_point, 1};
}

constexpr item each(int32_t first, int32_t last, int32_t code_point)
{
    return {first, last, code_point, 0};
}

// The table of N entries: the default everywhere, then the items.
template <std::size_t N>
constexpr std::array<int32_t, N> make_table(int32_t fallback, std::initializer_list<item> items)
{
    std::array<int32_t, N> table{};
    std::array<bool, N> listed{};
    table.fill(fallback);
    for (const item &it : items) {
        if (it.first < 0 || it.last < it.first || it.last >= static_cast<int32_t>(N))
            throw "item outside the table";
        for (int32_t i = it.first; i <= it.last; ++i) {
            const size_t index = static_cast<size_t>(i);
            if (listed[index])
                throw "index given by two items";
            listed[index] = true;
            table[index] = it.code_point + it.step * (i - it.first);
        }
    }
    return table;
}

// Every entry a Unicode scalar value other than NUL: 1..U+10FFFF, no surrogate.
template <std::size_t N>
constexpr bool all_scalar_values(const std::array<int32_t, N> &table)
{
    for (int32_t cp : table)
        if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    return true;
}

} // namespace symbol_items

// ---------------------------------------------------------------------------
// "%": punctuation and diacritical marks, 190 entries, default "%"
// ---------------------------------------------------------------------------

inline constexpr std::array<int32_t, 190> punctuation = [] {
    using namespace symbol_items;
    return make_table<190>(0x0025, {
        // 0..99
        at(0, 0x2020), at(1, 0x003F), at(2, 0x002A), at(3, 0x002F), at(4, 0x0021), at(5, 0x007C),
        at(6, 0x003D), at(7, 0x002B), at(9, 0x0026), at(10, 0x003A), at(11, 0x2022), at(12, 0x203B),
        at(13, 0x2021), at(14, 0x00A7), at(15, 0x02C8), at(16, 0x00A6), at(17, 0x2016), at(18, 0x0027),
        at(19, 0x2013), at(20, 0x0301), at(21, 0x0300), at(22, 0x0302), at(23, 0x0308), at(24, 0x0342),
        at(25, 0x0327), at(26, 0x0304), at(27, 0x0306), at(28, 0x0308), at(29, 0x0324),
        rising(30, 31, 0x02BC, 0x02BD), at(32, 0x00B4), at(33, 0x0060), at(34, 0x1FC0), at(35, 0x1FCE),
        at(36, 0x1FDE), at(37, 0x1FDD), at(38, 0x1FDF), at(39, 0x00A8), at(40, 0x23D1), at(41, 0x2013),
        at(42, 0x23D5), at(43, 0x00D7), rising(44, 46, 0x23D2, 0x23D4), at(47, 0x003D),
        rising(91, 92, 0x0485, 0x0486), at(93, 0x1DC0), at(94, 0x0307), at(95, 0x1DC1), at(96, 0x035C),
        at(97, 0x0307), at(98, 0x0022), at(99, 0x2248),
        // 100..189
        at(100, 0x003B), at(101, 0x0023), at(102, 0x2018), at(103, 0x005C), at(104, 0x005E),
        at(105, 0x2980), at(106, 0x224C), at(107, 0x007E), at(108, 0x00B1), at(109, 0x00B7),
        at(110, 0x25CB), at(127, 0x032F), at(128, 0x030C), at(129, 0x2020), at(130, 0x0307),
        at(132, 0x0385), at(133, 0x1FCD), at(134, 0x1FCF), at(140, 0x2261), at(141, 0x23D6),
        at(142, 0x2510), at(146, 0x00B7), at(147, 0x030A), at(148, 0x030C), at(149, 0x0328),
        at(150, 0x007C), at(151, 0x002D), at(152, 0x2219), at(153, 0x002D),
        rising(154, 155, 0x2234, 0x2235), at(158, 0x2042), at(159, 0x00D7), at(160, 0x002D),
        at(161, 0x00F7), at(162, 0x0338), at(163, 0x00B6), at(170, 0x0359), at(171, 0x002F),
        rising(172, 173, 0x02BC, 0x02BD), at(174, 0x00B4), at(175, 0x0060), at(176, 0x1FC0),
        rising(177, 178, 0x0313, 0x0314), at(179, 0x0323), at(180, 0x033D), at(181, 0x032D),
        at(182, 0x0361), rising(183, 184, 0x035D, 0x035E), at(185, 0x2319), at(187, 0x00AC),
        at(188, 0x031A),
    });
}();

static_assert(punctuation.size() == 190);
static_assert(symbol_items::all_scalar_values(punctuation));

// ---------------------------------------------------------------------------
// "#": text symbols, 1530 entries, default "#"
// ---------------------------------------------------------------------------

inline constexpr std::array<int32_t, 1530> text_symbols = [] {
    using namespace symbol_items;
    return make_table<1530>(0x0023, {
        // 0..99: Greek numeral signs, letters and marks (0..29); punctuation dots,
        // Attic acrophonic numerals (60..69) and spacing accents (51..90)
        at(0, 0x0374), at(1, 0x03DE), at(2, 0x03DA), at(3, 0x03D8), at(4, 0x03DE), at(5, 0x03E0),
        at(6, 0x2E0F), at(8, 0x2E10), at(9, 0x0301), at(10, 0x03FD), at(11, 0x03FF), at(12, 0x2014),
        at(13, 0x203B), at(14, 0x2E16), at(15, 0x003E), at(16, 0x03FE), at(17, 0x002F), at(18, 0x003C),
        at(19, 0x0300), rising(20, 21, 0x10175, 0x10176), at(22, 0x0375), at(23, 0x03D8),
        each(24, 25, 0x10176), at(26, 0x2E0F), at(27, 0x221A), at(29, 0x00B7), at(51, 0x00B7),
        at(52, 0x205A), at(53, 0x205D), at(55, 0x2059), at(59, 0x03FD), at(60, 0x0399),
        rising(61, 62, 0x10142, 0x10143), at(63, 0x0394), at(64, 0x10144), at(65, 0x0397),
        at(66, 0x10145), at(67, 0x03A7), at(68, 0x10146), at(69, 0x039C), at(70, 0x002E),
        at(71, 0x00B7), at(72, 0x02D9), at(73, 0x205A), at(74, 0x205D), at(75, 0x002E), at(80, 0x0308),
        at(81, 0x0027), rising(82, 83, 0x02CA, 0x02CB), at(84, 0x1FC0), at(85, 0x02BD), at(86, 0x02BC),
        at(90, 0x2014),
        // 100..199: Greek measure, weight and coin signs, fractions (100..173)
        at(100, 0x10186), at(101, 0x1017B), at(102, 0x10182), at(103, 0x039B), at(104, 0x10182),
        at(106, 0x10184), at(109, 0x10182), at(111, 0x10182), at(112, 0x10188), at(113, 0x1017C),
        at(114, 0x10140), at(115, 0x10189), at(116, 0x1017C), at(117, 0x10183), at(118, 0x03BB),
        at(119, 0x1017D), at(120, 0x10184), at(121, 0x03BE), at(122, 0x1017D), at(123, 0x1017C),
        at(125, 0x10182), at(128, 0x03FC), at(130, 0x1018A), at(131, 0x10177), at(135, 0x02D9),
        at(136, 0x03A3), at(150, 0x221E), at(151, 0x2014), at(156, 0x2310), at(160, 0x0043),
        at(161, 0x10175), at(162, 0x25A1), at(163, 0x0375), at(165, 0x05D0), at(166, 0x2A5A),
        at(169, 0x10175), at(170, 0x2161), rising(171, 172, 0x10175, 0x10176), at(173, 0x10175),
        // 200..299: astronomical and zodiac signs (200..247)
        at(200, 0x2643), at(201, 0x25A1), at(202, 0x264F), at(203, 0x264D), at(204, 0x2640),
        at(205, 0x2650), at(206, 0x2644), at(207, 0x2609), at(208, 0x263F), at(209, 0x263E),
        at(210, 0x2642), at(211, 0x2651), at(212, 0x264C), at(213, 0x2648), at(214, 0x264E),
        rising(215, 216, 0x264A, 0x264B), at(217, 0x2653), at(218, 0x2652), at(219, 0x2649),
        at(220, 0x260D), at(221, 0x263D), at(222, 0x260C), at(223, 0x2605), at(240, 0x10177),
        at(241, 0x260B), at(242, 0x2651), at(244, 0x264C), at(245, 0x264E),
        rising(246, 247, 0x2126, 0x2127),
        // 300..399: editorial and critical signs: coronis, paragraphos, ancora, obelos
        at(300, 0x2321), at(302, 0x2E0E), at(303, 0x003E), each(304, 305, 0x2E0E), at(306, 0x003D),
        at(307, 0x2E0E), each(309, 314, 0x2E0E), at(315, 0x2251), at(319, 0x2022),
        each(320, 321, 0x2629), at(322, 0x2627), at(323, 0x003E),
        // 400..499: editorial and critical signs, crosses
        at(400, 0x0370), at(401, 0x0373), at(451, 0x0283), rising(452, 453, 0x2E10, 0x2E11),
        rising(454, 455, 0x2E10, 0x2E11), rising(456, 457, 0x2E0E, 0x2E0F), at(458, 0x03A7),
        at(459, 0x00B7), at(460, 0x2014), at(461, 0x007C), at(462, 0x2627), at(465, 0x2627),
        at(466, 0x2138), at(467, 0x2192), at(476, 0x0283),
        // 500..599: editorial signs (..556); Greek musical notation from 561
        at(502, 0x2609), at(504, 0x2E0E), at(505, 0x205C), at(506, 0x2E15), at(507, 0x2E14),
        at(508, 0x203B), at(512, 0x03FD), at(515, 0x10185), at(517, 0x10185), at(518, 0x10179),
        at(519, 0x2191), at(520, 0x2629), at(523, 0x2E13), at(524, 0x2297), at(525, 0x271B),
        at(526, 0x2190), at(527, 0x02C6), at(531, 0x035C), at(532, 0x2E12), at(533, 0x03DA),
        at(534, 0x0311), at(538, 0x01B7), at(549, 0x2263), at(550, 0x2237), at(551, 0x25CC),
        at(552, 0x05E6), at(553, 0x05D1), at(554, 0x22BB), at(555, 0x2208), at(556, 0x2629),
        at(561, 0x2191), at(562, 0x0305), rising(563, 565, 0x1D242, 0x1D244), at(566, 0x1D231),
        at(567, 0x1D213), at(568, 0x1D233), at(569, 0x1D236), at(570, 0x03F9), at(571, 0x10143),
        at(572, 0x1D229), at(573, 0x1D212), at(574, 0x0393), rising(575, 576, 0x1D215, 0x1D216),
        at(577, 0x03A6), at(578, 0x03A1), at(579, 0x039C), at(580, 0x0399), at(581, 0x0398),
        at(582, 0x2228), at(583, 0x039D), at(584, 0x2127), at(585, 0x0396), at(586, 0x1D239),
        at(587, 0x0395), at(588, 0x1D208), at(589, 0x1D21A), at(590, 0x1D23F), at(591, 0x1D21B),
        at(592, 0x1D240), at(593, 0x039B), at(594, 0x22B8), at(595, 0x0036), at(596, 0x0039),
        at(597, 0x230B), at(598, 0x0394), at(599, 0x1D214),
        // 600..699: Greek vocal and instrumental musical notation (..697)
        at(600, 0x1D228), at(602, 0x1D237), at(603, 0x03A0), at(604, 0x1D226), at(615, 0x1D230),
        at(616, 0x1D21E), at(617, 0x03A9), at(619, 0x03BB), at(621, 0x1D205), at(622, 0x1D201),
        at(627, 0x1D217), at(628, 0x039F), at(629, 0x039E), at(630, 0x0394), at(631, 0x0399),
        at(632, 0x1D20E), at(633, 0x1D232), at(634, 0x1D239), at(635, 0x1D200), at(636, 0x1D203),
        at(637, 0x1D207), at(638, 0x1D209), at(639, 0x1D20C), at(640, 0x1D211), at(641, 0x03A9),
        at(642, 0x0397), at(643, 0x1D21D), at(644, 0x1D21F), at(645, 0x1D221), at(646, 0x1D225),
        at(647, 0x1D22C), at(648, 0x1D235), at(649, 0x1D20B), at(650, 0x1D20F), at(651, 0x03A7),
        at(652, 0x03A4), at(653, 0x1D219), at(654, 0x1D21C), at(655, 0x1D202), at(656, 0x1D224),
        at(657, 0x1D22E), at(658, 0x1D23E), at(659, 0x1D241), rising(660, 661, 0x0391, 0x0392),
        at(662, 0x03A5), at(663, 0x03A8), at(664, 0x1D23A), at(665, 0x1D234), at(666, 0x1D22F),
        at(667, 0x1D22D), at(668, 0x1D210), at(669, 0x1D20A), at(670, 0x1D207), at(671, 0x1D21B),
        at(672, 0x1D218), at(673, 0x1D223), at(674, 0x1D222), at(675, 0x1D240), at(676, 0x1D23D),
        at(677, 0x03BC), at(678, 0x1D220), at(679, 0x1D204), at(683, 0x2733), at(684, 0x1D22A),
        at(689, 0x10175), at(696, 0x1D227), at(697, 0x1D245),
        // 700..799: metrical signs (731..733), Arabic-Indic digits (751..760)
        at(700, 0x205E), at(709, 0x223B), at(711, 0x2201), at(723, 0x1D516), at(724, 0x210C),
        at(725, 0x1D510), at(730, 0x2014), rising(731, 733, 0x23D7, 0x23D9),
        rising(751, 759, 0x0661, 0x0669), at(760, 0x0660),
        // 800..899: Greek acrophonic numerals (800..867)
        at(800, 0x2733), at(801, 0x10141), at(802, 0x10140), at(803, 0x03A7), at(804, 0x002F),
        at(805, 0x03A4), at(806, 0x039A), at(807, 0x10166), at(808, 0x10148),
        rising(812, 818, 0x10148, 0x1014E), rising(822, 827, 0x1014F, 0x10154), at(829, 0x10155),
        each(830, 831, 0x10147), at(832, 0x10156), at(833, 0x039C), at(834, 0x10157), at(835, 0x03A7),
        rising(836, 837, 0x03A3, 0x03A4), at(838, 0x10143), at(839, 0x10141), at(840, 0x2551),
        at(841, 0x2980), at(842, 0x00B7), at(843, 0x1015B), at(844, 0x205B), at(845, 0x10158),
        at(846, 0x10110), at(847, 0x1015E), at(848, 0x10112), at(853, 0x0399), at(862, 0x0394),
        at(863, 0x10144), at(865, 0x10145), at(866, 0x03A7), at(867, 0x10146),
        // 900..999: more musical notation (922..941)
        at(922, 0x1D228), at(925, 0x1D217), at(926, 0x1D232), at(927, 0x0057), at(928, 0x1D20B),
        at(929, 0x1D214), at(932, 0x2733), at(938, 0x01A7), at(939, 0x007E), at(941, 0x1D205),
        // 1000..1099: obol signs (1000..1005)
        rising(1000, 1004, 0x1017C, 0x10180), at(1005, 0x03A7), at(1020, 0x003C),
        // 1100..1199
        at(1100, 0x2183), at(1114, 0x1D201), at(1115, 0x007C), at(1116, 0x01A7), at(1117, 0x005A),
        at(1119, 0x0110), at(1121, 0x005A), at(1124, 0x211E), at(1126, 0x004F), at(1130, 0x005C),
        at(1135, 0x0039), at(1136, 0x2112),
        // 1200..1299: modern signs: currency, ligatures, the degree sign
        at(1200, 0x00A2), at(1201, 0x2021), at(1202, 0x20A4), at(1203, 0x00DF), at(1204, 0x00B0),
        at(1209, 0x0127), rising(1213, 1214, 0x0152, 0x0153), at(1215, 0x00C6), at(1216, 0x00E6),
        at(1219, 0x0024), at(1220, 0x0040), at(1221, 0x0131), at(1222, 0x0130), at(1224, 0x2295),
        at(1225, 0x00A9), at(1226, 0x2731), at(1227, 0x2021), at(1230, 0x25AD),
        // 1300..1399
        at(1313, 0x223D), at(1318, 0x223B), at(1337, 0x003E), at(1338, 0x1017E), at(1340, 0x2116),
        // 1400..1499: none
        // 1500..1529
        at(1512, 0x003C), at(1513, 0x10175), at(1514, 0x00F7), at(1515, 0x1D20F), at(1518, 0x1D229),
        at(1521, 0x0222), at(1523, 0x205B), at(1529, 0x2227),
    });
}();

static_assert(text_symbols.size() == 1530);
static_assert(symbol_items::all_scalar_values(text_symbols));

// ---------------------------------------------------------------------------
// "\"": quotation marks, 61 entries each, default "\"" (numbers 9..60)
// ---------------------------------------------------------------------------

// The mark printed when quotation number n opens.
inline constexpr std::array<int32_t, 61> quotation_open_symbol = [] {
    using namespace symbol_items;
    return make_table<61>(0x0022, {
        // 0..8
        at(0, 0x201C), // left double
        at(1, 0x201E), // double low-9
        at(2, 0x201C), // left double
        at(3, 0x2018), // left single
        at(4, 0x201A), // single low-9
        at(5, 0x201B), // single high-reversed-9
        at(6, 0x00AB), // left-pointing double angle
        at(7, 0x2039), // single left-pointing angle
        at(8, 0x201C), // left double
    });
}();

// The mark printed when quotation number n closes.
inline constexpr std::array<int32_t, 61> quotation_close_symbol = [] {
    using namespace symbol_items;
    return make_table<61>(0x0022, {
        // 0..8
        at(0, 0x201D), // right double
        at(1, 0x201D), // right double
        at(2, 0x201D), // right double
        at(3, 0x2019), // right single
        at(4, 0x2019), // right single
        at(5, 0x2019), // right single
        at(6, 0x00BB), // right-pointing double angle
        at(7, 0x203A), // single right-pointing angle
        at(8, 0x201E), // double low-9 (a low mark that closes)
    });
}();

static_assert(quotation_open_symbol.size() == 61 && quotation_close_symbol.size() == 61);
static_assert(symbol_items::all_scalar_values(quotation_open_symbol));
static_assert(symbol_items::all_scalar_values(quotation_close_symbol));

// ---------------------------------------------------------------------------
// "[" and "]": brackets, 90 entries each, defaults "[" and "]"
// ---------------------------------------------------------------------------

inline constexpr std::array<int32_t, 90> bracket_open_symbol = [] {
    using namespace symbol_items;
    return make_table<90>(0x005B, {
        // 1..18: parentheses, angle, curly, white square and half brackets, arrows
        at(1, 0x0028),  // left parenthesis
        at(2, 0x2329),  // left-pointing angle bracket
        at(3, 0x007B),  // left curly bracket
        at(4, 0x27E6),  // left white square bracket
        at(5, 0x2E24),  // bottom left half bracket
        at(6, 0x2E22),  // top left half bracket
        at(7, 0x2E22),  // top left half bracket
        at(8, 0x2E24),  // bottom left half bracket
        at(9, 0x2027),  // hyphenation point
        at(11, 0x208D), // subscript left parenthesis
        at(12, 0x2192), // rightwards arrow
        at(16, 0x27E6), // left white square bracket
        at(17, 0x300E), // left white corner bracket
        at(18, 0x27EA), // left double angle bracket
        // 20..32: pieces of tall curly brackets and parentheses
        at(20, 0x23A7), // left curly bracket upper hook
        at(21, 0x23AA), // curly bracket extension
        at(22, 0x23A8), // left curly bracket middle piece
        at(23, 0x23A9), // left curly bracket lower hook
        at(30, 0x239B), // left parenthesis upper hook
        at(31, 0x239C), // left parenthesis extension
        at(32, 0x239D), // left parenthesis lower hook
        // 70..85: substitution, transposition, omission and quill brackets
        at(70, 0x2E02), // left substitution bracket
        at(71, 0x2E04), // left dotted substitution bracket
        at(72, 0x2E09), // left transposition bracket
        at(73, 0x2E0B), // raised square
        at(80, 0x002F), // solidus
        at(81, 0x2AFD), // double solidus operator
        at(82, 0x2E20), // left vertical bar with quill
        at(83, 0x2E21), // right vertical bar with quill
        at(84, 0x2E26), // left sideways U bracket
        at(85, 0x2E28), // left double parenthesis
    });
}();

inline constexpr std::array<int32_t, 90> bracket_close_symbol = [] {
    using namespace symbol_items;
    return make_table<90>(0x005D, {
        // 1..18: parentheses, angle, curly, white square and half brackets, arrows
        at(1, 0x0029),  // right parenthesis
        at(2, 0x232A),  // right-pointing angle bracket
        at(3, 0x007D),  // right curly bracket
        at(4, 0x27E7),  // right white square bracket
        at(5, 0x2E25),  // bottom right half bracket
        at(6, 0x2E23),  // top right half bracket
        at(7, 0x2E25),  // bottom right half bracket
        at(8, 0x2E23),  // top right half bracket
        at(9, 0x2027),  // hyphenation point
        at(11, 0x208E), // subscript right parenthesis
        at(12, 0x2190), // leftwards arrow
        at(16, 0x27E7), // right white square bracket
        at(17, 0x300F), // right white corner bracket
        at(18, 0x27EB), // right double angle bracket
        // 20..32: pieces of tall curly brackets and parentheses
        at(20, 0x23AB), // right curly bracket upper hook
        at(21, 0x23AA), // curly bracket extension
        at(22, 0x23AC), // right curly bracket middle piece
        at(23, 0x23AD), // right curly bracket lower hook
        at(30, 0x239E), // right parenthesis upper hook
        at(31, 0x239F), // right parenthesis extension
        at(32, 0x23A0), // right parenthesis lower hook
        // 70..85: substitution, transposition, omission and quill brackets
        at(70, 0x2E03), // right substitution bracket
        at(71, 0x2E05), // right dotted substitution bracket
        at(72, 0x2E0A), // right transposition bracket
        at(73, 0x2E0C), // left raised omission bracket
        at(80, 0x002F), // solidus
        at(81, 0x2AFD), // double solidus operator
        at(82, 0x2E21), // right vertical bar with quill
        at(83, 0x2E20), // left vertical bar with quill
        at(84, 0x2E27), // right sideways U bracket
        at(85, 0x2E29), // right double parenthesis
    });
}();

static_assert(bracket_open_symbol.size() == 90 && bracket_close_symbol.size() == 90);
static_assert(symbol_items::all_scalar_values(bracket_open_symbol));
static_assert(symbol_items::all_scalar_values(bracket_close_symbol));

// ---------------------------------------------------------------------------
// "<" and ">": quasi-brackets, 101 entries each, defaults "<" and ">"
// ---------------------------------------------------------------------------

// The numbers whose opening entry is a combining mark that is laid over the
// following text instead of being printed.
inline constexpr std::array<int32_t, 8> overlay_numbers = {0, 1, 3, 4, 5, 8, 17, 18};

inline constexpr std::array<int32_t, 101> quasi_bracket_open_symbol = [] {
    using namespace symbol_items;
    return make_table<101>(0x003C, {
        // 0..33: overlay marks and primes
        at(0, 0x0305),  // combining overline (overlay mark)
        at(1, 0x0332),  // combining low line (overlay mark)
        at(2, 0x2035),  // reversed prime
        at(3, 0x0361),  // combining double inverted breve (overlay mark)
        at(4, 0x035C),  // combining double breve below (overlay mark)
        at(5, 0x035D),  // combining double breve (overlay mark)
        at(8, 0x0333),  // combining double low line (overlay mark)
        at(16, 0x2035), // reversed prime
        at(17, 0x0333), // combining double low line (overlay mark)
        at(18, 0x0336), // combining long stroke overlay (overlay mark)
        at(19, 0x2035), // reversed prime
        at(31, 0x0336), // combining long stroke overlay, printed
        at(32, 0x0332), // combining low line, printed
        at(33, 0x221A), // square root
        // 70..72: pointers and parentheses
        at(70, 0x25BA), // black right-pointing pointer
        at(71, 0x0028), // left parenthesis
        at(72, 0x0028), // left parenthesis
    });
}();

inline constexpr std::array<int32_t, 101> quasi_bracket_close_symbol = [] {
    using namespace symbol_items;
    return make_table<101>(0x003E, {
        at(2, 0x2032),  // prime
        at(16, 0x2032), // prime
        at(19, 0x2032), // prime
        at(70, 0x25C4), // black left-pointing pointer
        at(71, 0x0029), // right parenthesis
        at(72, 0x0029), // right parenthesis
    });
}();

static_assert(quasi_bracket_open_symbol.size() == 101 && quasi_bracket_close_symbol.size() == 101);
static_assert(symbol_items::all_scalar_values(quasi_bracket_open_symbol));
static_assert(symbol_items::all_scalar_values(quasi_bracket_close_symbol));
static_assert([] {
    for (int32_t n : overlay_numbers) {
        int32_t mark = quasi_bracket_open_symbol[static_cast<size_t>(n)];
        if (mark < 0x0300 || mark > 0x036F) // Combining Diacritical Marks
            return false;
    }
    return true;
}());

// ---------------------------------------------------------------------------
// "{" and "}": non-text markers, 72 entries each, all the defaults "{" and "}"
// ---------------------------------------------------------------------------

inline constexpr std::array<int32_t, 72> non_text_open_symbol = symbol_items::make_table<72>(0x007B, {});
inline constexpr std::array<int32_t, 72> non_text_close_symbol = symbol_items::make_table<72>(0x007D, {});

static_assert(non_text_open_symbol.size() == 72 && non_text_close_symbol.size() == 72);
static_assert(symbol_items::all_scalar_values(non_text_open_symbol));
static_assert(symbol_items::all_scalar_values(non_text_close_symbol));
