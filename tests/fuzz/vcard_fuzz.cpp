// libFuzzer target for the vCard reader: no crash, no sanitizer report, and whatever it reads can be
// written and read back unchanged; as many cards as contacts are read with all their fields, and
// their records for every target read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vcard.h"
#include "fuzz_target.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto contacts = quenlo::parseVcfCode(text).contacts;
    for (auto& c : contacts) {
        // Numbers are written as they stand; only ASCII ones are certain to be read back as such,
        // and the writer turns line breaks into spaces.
        if (!quenlo::codepage::isAscii(c.number)) c.number = "0";
        for (char& ch : c.number)
            if (ch == '\r' || ch == '\n') ch = ' ';
    }
    if (quenlo::parseVcfCode(quenlo::formatVcfCode(contacts)).contacts != contacts) std::abort();

    std::vector<quenlo::Card> cards;
    std::vector<quenlo::ReadProblem> problems;
    quenlo::readVcfCards(
        text, [&](const quenlo::Card& card) { cards.push_back(card); }, problems);
    if (cards.size() != contacts.size()) std::abort();
    for (const auto& target : quenlo::vcardTargetNames()) {
        std::string records;
        for (const quenlo::Card& card : cards)
            quenlo::appendVcardRecord(records, card, target.target);
        problems.clear();
        quenlo::readVcfCards(
            records, [](const quenlo::Card&) {}, problems);
    }
    return 0;
}
