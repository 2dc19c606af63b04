#include "formats/number_check.h"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/test_text.h"

using quenlo::NumberClass;
using quenlo::NumberFault;

namespace {

struct CheckCase {
    const char* number;  // UTF-8, used as code page 936
    NumberClass verdict;
    NumberFault fault;
    const char* tidy;  // the repaired form, when repairable
};

const CheckCase kCases[] = {
    // Fine: valid mobiles, landlines with their area code, foreign numbers with "+".
    {"13800138000", NumberClass::Fine, NumberFault::None, ""},
    {"19912345678", NumberClass::Fine, NumberFault::None, ""},
    {"17012345678", NumberClass::Fine, NumberFault::None, ""},
    {"075512345678", NumberClass::Fine, NumberFault::None, ""},
    {"01012345678", NumberClass::Fine, NumberFault::None, ""},
    {"4001234567", NumberClass::Fine, NumberFault::None, ""},
    {"+16502530000", NumberClass::Fine, NumberFault::None, ""},
    {"  13800138000\t", NumberClass::Fine, NumberFault::None, ""},
    {"", NumberClass::Fine, NumberFault::None, ""},
    {"   ", NumberClass::Fine, NumberFault::None, ""},

    // Damaged: scientific notation in its spellings, and more than 15 digits ending in zeros.
    {"1.38E+10", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {"1.3800138E+10", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {"1,38E+10", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {"1.38e10", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {" 1.38E+10 ", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {"１.３８Ｅ＋１０", NumberClass::Damaged, NumberFault::ScientificNotation, ""},
    {"8613800138000000", NumberClass::Damaged, NumberFault::CutTo15Digits, ""},
    {"861380013800012000", NumberClass::Damaged, NumberFault::CutTo15Digits, ""},
    {"+8613800138000000", NumberClass::Damaged, NumberFault::CutTo15Digits, ""},
    // Damaged too: characters no phone reads in a number, which the record leaves out.
    {"13800138000转123", NumberClass::Damaged, NumberFault::NotAscii, ""},
    {"１３８００１３８０００张三", NumberClass::Damaged, NumberFault::NotAscii, ""},
    {"138—0013—8000", NumberClass::Damaged, NumberFault::NotAscii, ""},
    {"13800138000\xF0\x9F\x98\x80", NumberClass::Damaged, NumberFault::NotAscii, ""},

    // Repairable: full-width forms, separators, the country code before a mobile.
    {"１３８００１３８０００", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"＋８６１３８００１３８０００", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"138-0013-8000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"138 0013 8000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"138.0013.8000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"138　0013　8000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"(0755) 1234 5678", NumberClass::Repairable, NumberFault::Untidy, "075512345678"},
    {"（０７５５）１２３４５６７８", NumberClass::Repairable, NumberFault::Untidy, "075512345678"},
    {"010-12345678", NumberClass::Repairable, NumberFault::Untidy, "01012345678"},
    {"+8613800138000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"+86 138 0013 8000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"008613800138000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"8613800138000", NumberClass::Repairable, NumberFault::Untidy, "13800138000"},
    {"+1 650-253-0000", NumberClass::Repairable, NumberFault::Untidy, "+16502530000"},

    // Doubtful: digits no plan gives out, too few or too many, letters and other characters.
    {"1380013800", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"138001380001", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"12345", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"10012345678", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"138-0013-800", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"+8612345", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"99999999999999999999", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"861380013800012300", NumberClass::Doubtful, NumberFault::NotValid, ""},
    {"1380013800O", NumberClass::Doubtful, NumberFault::NotDigits, ""},
    {"abc", NumberClass::Doubtful, NumberFault::NotDigits, ""},
    {"--", NumberClass::Doubtful, NumberFault::NotDigits, ""},
    {"+", NumberClass::Doubtful, NumberFault::NotDigits, ""},
};

TEST(NumberCheck, ClassifiesEachKindOfEntry) {
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.number);
        const quenlo::NumberCheck check = quenlo::checkNumber(gbk(c.number));
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.fault, c.fault) << quenlo::describe(check.fault);
        EXPECT_EQ(check.tidy, c.tidy);
    }
}

TEST(NumberCheck, DamageAloneAgreesWithTheFullCheck) {
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.number);
        const NumberFault damage = quenlo::numberDamage(gbk(c.number));
        EXPECT_EQ(damage, c.verdict == NumberClass::Damaged ? c.fault : NumberFault::None);
    }
}

// Whether the numbering plans give out an 11-digit number, asked of the library number by number.
bool validByTheLibrary(std::uint64_t national) {
    i18n::phonenumbers::PhoneNumber number;
    number.set_country_code(86);
    number.set_national_number(national);
    return i18n::phonenumbers::PhoneNumberUtil::GetInstance()->IsValidNumber(number);
}

// Mobile numbers are answered for by their blocks; the answers are the library's own, whichever
// block a number falls in: numbers spread over every block of three and four digits, and the edges
// of the blocks where the plans split them further (1740x: the first six of ten are given out).
TEST(NumberCheck, MobileNumbersAreJudgedAsTheLibraryJudgesThem) {
    std::vector<std::uint64_t> numbers;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (std::uint64_t block = 100; block < 200; ++block)
        for (int k = 0; k < 12; ++k)
            numbers.push_back(block * 100'000'000 + next() % 100'000'000);
    for (std::uint64_t block = 1000; block < 2000; ++block)
        numbers.push_back(block * 10'000'000 + next() % 10'000'000);
    for (std::uint64_t block = 17400; block < 17410; ++block)
        for (const std::uint64_t rest : {std::uint64_t{0}, std::uint64_t{999'999}, next() % 1'000'000})
            numbers.push_back(block * 1'000'000 + rest);
    std::size_t valid = 0;
    for (const std::uint64_t n : numbers) {
        const std::string digits = std::to_string(n);
        SCOPED_TRACE(digits);
        const bool expected = validByTheLibrary(n);
        valid += expected;
        const quenlo::NumberCheck check = quenlo::checkNumber(digits);
        EXPECT_EQ(check.verdict, expected ? NumberClass::Fine : NumberClass::Doubtful);
        // The same with a form to tidy, which takes the other way to the same answer.
        EXPECT_EQ(quenlo::checkNumber("+86 " + digits).verdict,
                  expected ? NumberClass::Repairable : NumberClass::Doubtful);
    }
    // Both answers were met often, so neither way through is left untried.
    EXPECT_GT(valid, numbers.size() / 4);
    EXPECT_LT(valid, numbers.size() * 3 / 4);
}

// A trail byte of a Chinese character may equal an ASCII digit or letter; it is never read as one.
TEST(NumberCheck, ChineseCharactersStayWhole) {
    EXPECT_EQ(quenlo::tidyNumber(gbk("１３８-张三")), gbk("138张三"));
    EXPECT_EQ(quenlo::tidyNumber(gbk("13800138000\xF0\x9F\x98\x80")), gbk("13800138000\xF0\x9F\x98\x80"));
    EXPECT_EQ(quenlo::checkNumber(gbk("丰")).fault, NumberFault::NotAscii);
}

// What a record's TEL line carries: ASCII alone, the digits of full-width forms kept, every other
// character left out whole, so that no byte of it turns into a digit.
TEST(NumberCheck, TelValueIsAsciiAlone) {
    struct Case {
        std::string number;  // code page 936
        std::string value;
        NumberFault damage;
    };
    const Case cases[] = {
        {"13800138000", "13800138000", NumberFault::None},
        {"+86 138-0013-8000", "+86 138-0013-8000", NumberFault::None},
        {gbk("＋８６　１３８－００１３－８０００"), "+86 138-0013-8000", NumberFault::None},
        {gbk("13800138000转123"), "13800138000123", NumberFault::NotAscii},
        {gbk("手机13800138000"), "13800138000", NumberFault::NotAscii},
        // Four bytes with two digits among them.
        {gbk("13800138000\xF0\x9F\x98\x80"), "13800138000", NumberFault::NotAscii},
        {"\x81\x30\x81\x30"
         "138",
         "138", NumberFault::NotAscii},
        // A stray byte before a digit, a lead byte cut off at the end.
        {"\x80"
         "13800138000",
         "13800138000", NumberFault::NotAscii},
        {"13800138000\xD5", "13800138000", NumberFault::NotAscii},
        {"", "", NumberFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = "TEL:";
        quenlo::appendTelValue(value, c.number);
        EXPECT_EQ(value, "TEL:" + c.value);
        EXPECT_EQ(quenlo::numberDamage(c.number), c.damage);
    }
}

}  // namespace
