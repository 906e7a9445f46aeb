#include "emu_session.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "mgba_core.h"

namespace emu {

namespace {

constexpr size_t FONT_GLYPHS = 96;
constexpr size_t GLYPH_BYTES = 8;
constexpr int CELL = 8;
constexpr char FIRST_CHAR = 0x20;

// The cartridge ROM: large enough for its header, and not 1 MiB, a size that
// mGBA takes for a special mirrored cartridge type.
constexpr size_t ROM_SIZE = 64 * 1024;
constexpr size_t HEADER_ENTRY = 0x00;
constexpr size_t HEADER_TITLE = 0xA0;
constexpr size_t HEADER_GAME_CODE = 0xAC;
constexpr size_t HEADER_MAKER_CODE = 0xB0;
constexpr size_t HEADER_FIXED = 0xB2;
constexpr size_t HEADER_COMPLEMENT = 0xBD;
constexpr uint8_t HEADER_FIXED_VALUE = 0x96;
constexpr uint8_t COMPLEMENT_BIAS = 0x19;
constexpr uint32_t ARM_BRANCH_TO_SELF = 0xEAFFFFFE;
// mGBA keys its per-game settings on the game code: this one is no game's.
constexpr char GAME_CODE[4] = {'Z', 'K', 'E', 'C'};
constexpr char MAKER_CODE[2] = {'Z', 'Z'};

constexpr uint8_t PIN_SCK = 1, PIN_SIO = 2, PIN_CS = 4;

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SessionError("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr size_t PORT_DATA_OFFSET = 0xC4;

std::vector<uint8_t> make_rom(const std::array<uint8_t, 12> &title, uint16_t at_port)
{
    std::vector<uint8_t> rom(ROM_SIZE, 0);
    rom[PORT_DATA_OFFSET] = (uint8_t)at_port;
    rom[PORT_DATA_OFFSET + 1] = (uint8_t)(at_port >> 8);
    for (int i = 0; i < 4; ++i)
        rom[HEADER_ENTRY + i] = (uint8_t)(ARM_BRANCH_TO_SELF >> (8 * i));
    std::copy(title.begin(), title.end(), rom.begin() + HEADER_TITLE);
    std::memcpy(&rom[HEADER_GAME_CODE], GAME_CODE, sizeof(GAME_CODE));
    std::memcpy(&rom[HEADER_MAKER_CODE], MAKER_CODE, sizeof(MAKER_CODE));
    rom[HEADER_FIXED] = HEADER_FIXED_VALUE;
    unsigned sum = 0;
    for (size_t i = HEADER_TITLE; i < HEADER_COMPLEMENT; ++i)
        sum += rom[i];
    rom[HEADER_COMPLEMENT] = (uint8_t)(-(int)sum - COMPLEMENT_BIAS);
    return rom;
}

// Seconds of the Unix epoch at which the host's local clock shows this
// record, for mGBA's clock (it converts its time with localtime_r).
int64_t unix_time_of(const chip_model::DateTime &bcd)
{
    std::tm t{};
    t.tm_year = 100 + chip_model::from_bcd(bcd[0]);
    t.tm_mon = chip_model::from_bcd(bcd[1]) - 1;
    t.tm_mday = chip_model::from_bcd(bcd[2] & 0x3F);
    t.tm_hour = chip_model::from_bcd(bcd[4] & 0x3F);
    t.tm_min = chip_model::from_bcd(bcd[5]);
    t.tm_sec = chip_model::from_bcd(bcd[6]);
    t.tm_isdst = -1;
    return (int64_t)std::mktime(&t);
}

chip_model::DateTime record_of(const std::tm &t)
{
    using chip_model::to_bcd;
    return chip_model::DateTime{to_bcd(t.tm_year % 100), to_bcd(t.tm_mon + 1), to_bcd(t.tm_mday),
                                to_bcd(t.tm_wday),        to_bcd(t.tm_hour),    to_bcd(t.tm_min),
                                to_bcd(t.tm_sec)};
}

}  // namespace

std::array<uint8_t, 12> make_title(const std::string &text)
{
    std::array<uint8_t, 12> title{};
    for (size_t i = 0; i < title.size() && i < text.size(); ++i)
        title[i] = (uint8_t)text[i];
    return title;
}

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parse_title(const std::string &text, std::array<uint8_t, 12> *title, std::string *error)
{
    std::array<uint8_t, 12> t{};
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        int byte;
        if (text[i] != '\\') {
            byte = (uint8_t)text[i++];
        } else {
            if (++i >= text.size()) {
                *error = "the title ends in a lone backslash";
                return false;
            }
            const char c = text[i++];
            switch (c) {
            case 'n': byte = '\n'; break;
            case 't': byte = '\t'; break;
            case 'r': byte = '\r'; break;
            case 'a': byte = '\a'; break;
            case 'b': byte = '\b'; break;
            case 'f': byte = '\f'; break;
            case 'v': byte = '\v'; break;
            case 'e': byte = 0x1B; break;
            case '\\': byte = '\\'; break;
            case '"': byte = '"'; break;
            case '\'': byte = '\''; break;
            case '?': byte = '?'; break;
            case 'x': {
                int v = 0, count = 0;
                while (count < 2 && i < text.size() && hex_value(text[i]) >= 0) {
                    v = v * 16 + hex_value(text[i++]);
                    ++count;
                }
                if (count == 0) {
                    *error = "\\x in the title needs a hex digit";
                    return false;
                }
                byte = v;
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0', count = 1;
                    while (count < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                        v = v * 8 + (text[i++] - '0');
                        ++count;
                    }
                    if (v > 0xFF) {
                        *error = "an octal escape in the title is above \\377";
                        return false;
                    }
                    byte = v;
                    break;
                }
                *error = std::string("unknown escape \\") + c + " in the title";
                return false;
            }
        }
        if (n == t.size()) {
            *error = "the title is longer than 12 bytes";
            return false;
        }
        t[n++] = (uint8_t)byte;
    }
    *title = t;
    return true;
}

// ---- font ----

FontDecoder::FontDecoder(const std::vector<uint8_t> &font)
{
    if (font.size() != FONT_GLYPHS * GLYPH_BYTES)
        throw SessionError("a font file holds 96 glyphs of 8 bytes; this one has " +
                           std::to_string(font.size()) + " bytes");
    for (size_t g = 0; g < FONT_GLYPHS; ++g) {
        uint64_t mask = 0;
        for (int row = 0; row < CELL; ++row)
            mask |= (uint64_t)font[g * GLYPH_BYTES + row] << (8 * row);
        const char c = g == FONT_GLYPHS - 1 ? PLACEHOLDER_CELL : (char)(FIRST_CHAR + g);
        glyphs_.emplace_back(mask, c);
    }
    // Two glyphs alike would make a cell ambiguous: the first one wins.
    std::stable_sort(glyphs_.begin(), glyphs_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    glyphs_.erase(std::unique(glyphs_.begin(), glyphs_.end(),
                              [](const auto &a, const auto &b) { return a.first == b.first; }),
                  glyphs_.end());
}

FontDecoder FontDecoder::from_file(const std::string &path)
{
    return FontDecoder(read_file(path));
}

std::array<std::string, TEXT_ROWS> FontDecoder::decode(const uint32_t *pixels) const
{
    std::unordered_map<uint32_t, int> counts;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        ++counts[pixels[i] & 0xFFFFFF];
    const uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first;

    std::array<std::string, TEXT_ROWS> rows;
    for (int r = 0; r < TEXT_ROWS; ++r) {
        rows[r].assign(TEXT_COLUMNS, ' ');
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            // Bit 7 of a font byte is the leftmost pixel.
            uint64_t mask = 0;
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) {
                    const uint32_t p = pixels[(r * CELL + y) * SCREEN_WIDTH + c * CELL + x] & 0xFFFFFF;
                    if (p != background)
                        mask |= (uint64_t)1 << (8 * y + (7 - x));
                }
            const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), mask,
                                             [](const auto &g, uint64_t m) { return g.first < m; });
            if (it != glyphs_.end() && it->first == mask)
                rows[r][c] = it->second;
            else
                rows[r][c] = mask == 0 ? ' ' : UNKNOWN_CELL;
        }
    }
    return rows;
}

// ---- the session ----

struct Session::Impl {
    Cartridge cart;
    std::vector<uint8_t> image;
    std::vector<uint8_t> rom;
    FontDecoder font;
    std::unique_ptr<chip_model::ClockChipModel> chip;
    std::unique_ptr<chip_model::CartGpioPort> port;
    kemu_core *core = nullptr;

    std::vector<BusAccess> accesses;
    uint64_t frames = 0;
    uint64_t work_start = 0;
    bool waiting = false;
    bool waited_this_frame = false;
    uint64_t last_busy = 0;
    uint64_t wait_cycle = 0;  // when the program last called VBlankIntrWait
    std::optional<uint64_t> latest_vblank;  // exact start of the latest vertical blank
    bool work_began_at_vblank = false;      // start-up begins at the reset
    std::optional<uint64_t> wait_after_vblank;
    bool waited_work_began_at_vblank = false;

    Impl(std::vector<uint8_t> image_bytes, const Cartridge &c, FontDecoder f)
        : cart(c), image(std::move(image_bytes)), font(std::move(f))
    {
    }

    static Impl *of(void *context) { return static_cast<Impl *>(context); }

    static void on_gpio(void *context, uint64_t cycle, uint32_t address, unsigned width, bool write,
                        uint32_t *value)
    {
        Impl *s = of(context);
        if (s->port && width == 16) {
            chip_model::GpioRegister reg = chip_model::GpioRegister::Data;
            bool known = true;
            switch (address & ~1u) {
            case GPIO_DATA_ADDRESS: reg = chip_model::GpioRegister::Data; break;
            case GPIO_DIR_ADDRESS: reg = chip_model::GpioRegister::Direction; break;
            case GPIO_CTRL_ADDRESS: reg = chip_model::GpioRegister::Control; break;
            default: known = false; break;
            }
            if (known) {
                if (write)
                    s->port->write(reg, (uint16_t)*value);
                else if (s->port->control() == 1)
                    *value = s->port->read(reg);
                // With the control register 0 the port is write-only and a read
                // gives the ROM's bytes, as the emulator's bus has them.
            }
        }
        s->accesses.push_back(BusAccess{cycle, address, write, (uint16_t)*value, (uint8_t)width});
    }

    static void on_vblank_wait(void *context, uint64_t cycle)
    {
        Impl *s = of(context);
        if (s->waiting)
            return;
        s->last_busy = cycle - s->work_start;
        s->wait_cycle = cycle;
        s->wait_after_vblank.reset();
        if (s->latest_vblank)
            s->wait_after_vblank = cycle - *s->latest_vblank;
        s->waited_work_began_at_vblank = s->work_began_at_vblank;
        s->waiting = true;
        s->waited_this_frame = true;
    }

    static void on_vblank_start(void *context, uint64_t cycle)
    {
        Impl *s = of(context);
        s->latest_vblank = cycle;
        // The blank ends a wait in progress; a program still busy will wait
        // for the one after.
        if (s->waiting) {
            s->work_start = cycle;
            s->work_began_at_vblank = true;
            s->waiting = false;
        }
    }

    int64_t emulated_ms() const
    {
        return core ? (int64_t)(kemu_cycles(core) * 1000 / CYCLES_PER_SECOND) : 0;
    }
};

Session::Session(const std::string &image_path, const Cartridge &cart, const std::string &font_path,
                 const std::vector<BusWrite> &before_start)
    : impl_(new Impl(read_file(image_path), cart, FontDecoder::from_file(font_path)))
{
    Impl &s = *impl_;
    const chip_model::DateTime datetime = cart.datetime ? *cart.datetime : local_datetime_now();

    kemu_setup setup{};
    setup.image = s.image.data();
    setup.image_size = s.image.size();
    if (cart.present) {
        s.rom = make_rom(cart.title, cart.rom_at_port);
        setup.rom = s.rom.data();
        setup.rom_size = s.rom.size();
    }
    setup.mgba_rtc = cart.present && cart.chip == Cartridge::Chip::Mgba;
    setup.vba_bug_compat = cart.vba_bug_compat;
    setup.rtc_status = cart.status;
    if (setup.mgba_rtc) {
        setup.rtc_emulated = true;
        setup.rtc_start_ms = unix_time_of(datetime) * 1000;
    }

    std::vector<kemu_write> writes;
    for (const BusWrite &w : before_start) {
        if (w.width != 16 && w.width != 32)
            throw SessionError("a store before the start is 16 or 32 bits wide, not " +
                               std::to_string(w.width));
        writes.push_back(kemu_write{w.address, w.value, w.width});
    }
    setup.before_start = writes.data();
    setup.before_start_count = writes.size();

    kemu_hooks hooks{};
    hooks.context = &s;
    hooks.gpio = &Impl::on_gpio;
    hooks.vblank_wait = &Impl::on_vblank_wait;
    hooks.vblank_start = &Impl::on_vblank_start;

    char error[256] = "";
    s.core = kemu_create(&setup, &hooks, error, sizeof(error));
    if (!s.core)
        throw SessionError(std::string(image_path) + ": " + error);
    s.work_start = kemu_cycles(s.core);

    if (cart.present && cart.chip == Cartridge::Chip::Project) {
        // The chip keeps the emulated console's time, so runs repeat exactly.
        s.chip = std::make_unique<chip_model::ClockChipModel>();
        s.chip->set_time_source([impl = &s] { return impl->emulated_ms(); });
        s.chip->set_datetime(datetime);
        s.chip->set_status(cart.status);
        s.port = std::make_unique<chip_model::CartGpioPort>(s.chip.get());
        if (cart.datetime_as_read) {
            s.chip->set_reply_filter([chip = s.chip.get(), datetime](uint8_t command, std::vector<uint8_t> &reply) {
                if (command != chip_model::CMD_DATETIME_READ || reply.size() != datetime.size())
                    return;
                for (const chip_model::Transfer &t : chip->transfers())
                    if (t.command_bits == 8 && t.command == chip_model::CMD_DATETIME_WRITE)
                        return;
                reply.assign(datetime.begin(), datetime.end());
            });
        }
    }
}

Session::~Session()
{
    if (impl_)
        kemu_destroy(impl_->core);
}

void Session::run_frame(uint16_t keys)
{
    Impl &s = *impl_;
    kemu_set_keys(s.core, keys);
    s.waited_this_frame = false;
    kemu_run_frame(s.core);
    ++s.frames;
    if (!s.waited_this_frame)
        s.last_busy = kemu_cycles(s.core) - s.work_start;
}

void Session::run_frame_traced(uint16_t keys, const Trace &trace)
{
    Impl &s = *impl_;
    kemu_set_keys(s.core, keys);
    s.waited_this_frame = false;
    const uint32_t frame = kemu_frame_counter(s.core);
    // The previous frame's run ended a few cycles after this frame's work
    // began (the end-of-frame callback runs late, in the BIOS's wait): those
    // cycles count with the first instruction traced.
    uint64_t lead_in = s.waiting ? 0 : kemu_cycles(s.core) - s.work_start;
    while (kemu_frame_counter(s.core) == frame) {
        const bool busy = !s.waiting;
        const uint64_t before = kemu_cycles(s.core);
        const uint32_t address = kemu_step(s.core);
        // The frame's work ends where the wait is called, as in
        // last_frame_busy_cycles: the call itself is the wait's.
        if (busy) {
            trace(address, lead_in + (s.waiting ? s.wait_cycle : kemu_cycles(s.core)) - before);
            lead_in = 0;
        }
    }
    ++s.frames;
    if (!s.waited_this_frame)
        s.last_busy = kemu_cycles(s.core) - s.work_start;
}

void Session::run_frames(int count, uint16_t keys)
{
    for (int i = 0; i < count; ++i)
        run_frame(keys);
}

std::array<std::string, TEXT_ROWS> Session::screen_text() const
{
    return impl_->font.decode(pixels());
}

const uint32_t *Session::pixels() const
{
    return kemu_pixels(impl_->core);
}

bool Session::write_png(const std::string &path) const
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(SCREEN_WIDTH * 3);
    const uint32_t *p = pixels();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t c = p[y * SCREEN_WIDTH + x];
            row[x * 3 + 0] = (png_byte)(c & 0xFF);
            row[x * 3 + 1] = (png_byte)((c >> 8) & 0xFF);
            row[x * 3 + 2] = (png_byte)((c >> 16) & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

const std::vector<BusAccess> &Session::gpio_accesses() const
{
    return impl_->accesses;
}

void Session::clear_gpio_accesses()
{
    impl_->accesses.clear();
}

uint64_t Session::last_frame_busy_cycles() const
{
    return impl_->last_busy;
}

bool Session::last_frame_waited() const
{
    return impl_->waited_this_frame;
}

std::optional<uint64_t> Session::last_wait_after_vblank_start() const
{
    return impl_->wait_after_vblank;
}

bool Session::last_work_began_at_vblank() const
{
    return impl_->waited_work_began_at_vblank;
}

chip_model::ClockChipModel *Session::project_chip()
{
    return impl_->chip.get();
}

uint64_t Session::frames() const
{
    return impl_->frames;
}

uint64_t Session::cycles() const
{
    return kemu_cycles(impl_->core);
}

uint16_t Session::io_register(uint32_t address) const
{
    return kemu_io_register(impl_->core, address);
}

uint8_t Session::mgba_status() const
{
    return kemu_mgba_rtc_status(impl_->core);
}

void show_emulator_warnings(bool on)
{
    kemu_show_warnings(on);
}

// ---- key scripts ----

uint16_t key_bit(const std::string &name)
{
    static const char *const NAMES[] = {"A", "B", "SELECT", "START", "RIGHT",
                                        "LEFT", "UP", "DOWN", "R", "L"};
    std::string upper;
    for (char c : name)
        upper += (char)std::toupper((unsigned char)c);
    for (int i = 0; i < 10; ++i)
        if (upper == NAMES[i])
            return (uint16_t)(1u << i);
    return 0;
}

namespace {

uint64_t parse_count(const std::string &text, const std::string &event)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("bad number '" + text + "' in key event '" + event + "'");
    return std::stoull(text);
}

}  // namespace

KeyScript parse_key_script(const std::string &text)
{
    KeyScript script;
    size_t pos = 0;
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
        script.push_back(e);
    }
    return script;
}

uint16_t keys_at(const KeyScript &script, uint64_t frame)
{
    uint16_t keys = 0;
    for (const KeyEvent &e : script)
        if (frame >= e.frame && frame < e.frame + e.duration)
            keys |= e.keys;
    return keys;
}

// ---- clock helpers ----

chip_model::DateTime local_datetime_now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return record_of(local);
}

chip_model::DateTime parse_datetime(const std::string &text)
{
    int y, mo, d, h, mi, s;
    char sep;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &s) != 7 ||
        (sep != ' ' && sep != 'T'))
        throw std::invalid_argument("date-time '" + text + "' is not YYYY-MM-DD hh:mm:ss");
    if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 ||
        d > chip_model::days_in_month(y - 2000, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 59)
        throw std::invalid_argument("date-time '" + text + "' is outside 2000-2099 or not a date");
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    const std::time_t at = timegm(&t);  // normalises and fills the weekday
    std::tm check{};
    gmtime_r(&at, &check);
    return record_of(check);
}

// ---- transfers on the bus ----

std::vector<BusTransfer> decode_transfers(const std::vector<BusAccess> &accesses)
{
    std::vector<BusTransfer> transfers;
    uint8_t latch = 0;
    bool open = false;
    int command_bits = 0;
    uint8_t shift = 0;
    int bits = 0;
    // Accesses between two transfers (control and direction writes, the
    // chip-select drop) belong to the opening of the next one, but for the
    // closing of the one before.
    size_t unclaimed = 0;
    bool closing = false;  // the last write closed a transfer

    auto take_bit = [&](BusTransfer &t, int bit, size_t i) {
        t.last_access = i;
        unclaimed = i + 1;
        shift = (uint8_t)(shift | (bit << bits));
        if (++bits == 8) {
            t.data.push_back(shift);
            shift = 0;
            bits = 0;
        }
    };

    for (size_t i = 0; i < accesses.size(); ++i) {
        const BusAccess &a = accesses[i];
        if (a.width != 16 || (a.address & ~1u) != GPIO_DATA_ADDRESS) {
            closing = false;
            continue;
        }
        if (a.write) {
            const uint8_t was = latch;
            latch = (uint8_t)(a.value & 0xF);
            if (closing && latch == was) {
                transfers.back().last_access = i;
                unclaimed = i + 1;
                closing = false;
                continue;
            }
            closing = false;
            if (!(was & PIN_CS) && (was & PIN_SCK) && (latch & PIN_CS) && (latch & PIN_SCK)) {
                transfers.emplace_back();
                transfers.back().first_access = unclaimed;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                open = true;
                command_bits = 0;
                shift = 0;
                bits = 0;
                continue;
            }
            if (open && !(latch & PIN_CS)) {
                open = false;
                closing = true;
                transfers.back().last_access = i;
                unclaimed = i + 1;
                continue;
            }
            const bool rising = !(was & PIN_SCK) && (latch & PIN_SCK);
            if (!open || !rising)
                continue;
            BusTransfer &t = transfers.back();
            const int bit = (latch & PIN_SIO) ? 1 : 0;
            if (command_bits < 8) {
                t.command = (uint8_t)((t.command << 1) | bit);
                ++command_bits;
                t.last_access = i;
                unclaimed = i + 1;
            } else if (!(t.command & 1)) {
                take_bit(t, bit, i);
            }
        } else {
            closing = false;
            if (open && command_bits == 8 && (transfers.back().command & 1))
                take_bit(transfers.back(), (a.value >> 1) & 1, i);
        }
    }
    return transfers;
}

}  // namespace emu
