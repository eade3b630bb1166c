// The list-text parser on arbitrary UTF-16 from the host, shorter and longer than its buffer.
//
// Input: one byte for how the host fills the buffer (bit 0 set: a careless host that fills
// the whole capacity and writes no terminator; clear: cut to fit and terminated), then the
// text as UTF-16LE units. The list that comes out is checked against the rules of the format.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "float_to_list/ChoiceList.h"
#include "framework/GuiModuleBase.h"
#include "framework/ListText.h"
#include "framework/Opcodes.h"

namespace {

constexpr int kListPin = 4;
constexpr std::uint8_t kUnterminatedFill = 0x01;

struct ListTextHost {
    std::vector<char16_t> text;
    bool terminate = true;
    int fillRequests = 0;

    static HostResult MODULE_ABI callback(ModuleHandle* handle, int opcode, int index, int value,
                                          void* ptr, float) {
        auto* self = static_cast<ListTextHost*>(
            reinterpret_cast<GuiModuleHandle*>(handle)->hostHandle);
        if (opcode != static_cast<int>(GuiHostRequest::ListText) || index != kListPin) return 0;
        if (ptr == nullptr) return static_cast<HostResult>(self->text.size() + 1);
        ++self->fillRequests;
        if (value <= 0) return 0;
        auto* out = static_cast<char16_t*>(ptr);
        const std::size_t capacity = static_cast<std::size_t>(value);
        const std::size_t room = self->terminate ? capacity - 1 : capacity;
        const std::size_t n = std::min(self->text.size(), room);
        std::copy_n(self->text.begin(), n, out);
        if (self->terminate) out[n] = 0;
        return static_cast<HostResult>(n + (self->terminate ? 1 : 0));
    }
};

// What the parser must see: the units up to the first zero the host wrote, at most what the
// buffers hold, each unit below 256 as that byte and any other as "?".
std::string expectedNarrowText(const ListTextHost& host) {
    const std::size_t written =
        std::min(host.text.size(),
                 static_cast<std::size_t>(kListTextCapacity) - (host.terminate ? 1 : 0));
    std::string narrow;
    for (std::size_t i = 0; i < written && narrow.size() < ChoiceList::kConvertedTextCapacity - 1;
         ++i) {
        const char16_t unit = host.text[i];
        if (unit == 0) break;
        narrow.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

// A written value as the format defines it: strtol with base 0, clamped to 32 bits.
std::int32_t writtenValue(std::string_view valueText) {
    const std::string terminated(valueText);
    const long v = std::strtol(terminated.c_str(), nullptr, 0);
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

void checkAgainstFormat(const ChoiceList& list, std::string_view text) {
    const auto& texts = list.itemTexts();
    const auto& values = list.itemValues();
    FUZZ_CHECK(list.count() >= 1);
    FUZZ_CHECK(texts.size() == values.size());

    std::vector<std::string_view> items;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    if (items.empty()) {
        // The placeholder, and only when nothing survived.
        FUZZ_CHECK(texts.size() == 1 && texts[0] == ChoiceList::kPlaceholderText);
        FUZZ_CHECK(values[0] == 0);
        return;
    }
    FUZZ_CHECK(texts.size() == items.size());
    std::int64_t running = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string_view item = items[i];
        std::int32_t v = static_cast<std::int32_t>(running);
        const std::size_t e = item.find('=');
        if (e != std::string_view::npos && e > 0) {
            v = writtenValue(item.substr(e + 1));
            item = item.substr(0, e);
        }
        FUZZ_CHECK(texts[i] == item);
        FUZZ_CHECK(values[i] == low16(v));
        running = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
    }
}

void checkLookups(const ChoiceList& list) {
    const auto& values = list.itemValues();
    const int n = list.count();
    const std::int16_t positions[] = {SHRT_MIN, -1, 0, 1, static_cast<std::int16_t>(n - 1),
                                      static_cast<std::int16_t>(std::min(n, SHRT_MAX)), SHRT_MAX};
    for (const std::int16_t p : positions) {
        const int clamped = std::clamp<int>(p, 0, n - 1);
        FUZZ_CHECK(list.valueAt(p) == values[static_cast<std::size_t>(clamped)]);
    }
    std::vector<std::int16_t> probes = {SHRT_MIN, -1, 0, 1, SHRT_MAX};
    probes.push_back(values.front());
    probes.push_back(values.back());
    probes.push_back(static_cast<std::int16_t>(values[values.size() / 2] + 1));
    for (const std::int16_t v : probes) {
        const int found = list.nearestIndex(v);
        FUZZ_CHECK(found >= 0 && found < n);
        const auto distance = [v](std::int16_t w) { return std::abs(int{v} - int{w}); };
        const int best = distance(values[static_cast<std::size_t>(found)]);
        for (int i = 0; i < n; ++i) {
            const int d = distance(values[static_cast<std::size_t>(i)]);
            FUZZ_CHECK(d >= best);              // nothing nearer
            if (i < found) FUZZ_CHECK(d > best); // ties go to the lower position
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ListTextHost host;
    host.terminate = (data[0] & kUnterminatedFill) == 0;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        host.text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }

    GuiModuleBase module(&ListTextHost::callback, &host);
    ChoiceList list;
    list.loadFromHost(module, kListPin);
    FUZZ_CHECK(host.fillRequests == 1);
    checkAgainstFormat(list, expectedNarrowText(host));
    checkLookups(list);

    // A second load replaces the whole list rather than adding to it.
    list.loadFromHost(module, kListPin);
    checkAgainstFormat(list, expectedNarrowText(host));
    return 0;
}
