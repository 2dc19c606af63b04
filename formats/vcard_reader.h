#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/card.h"
#include "formats/contact.h"

// Reading vCard files: far more than the records the tool writes, namely what phones and address
// books export in vCard 2.1, 3.0 and 4.0.
namespace quenlo {

// The inverse of encodeVcardName: quoted-printable (either case of hex, soft breaks allowed) and
// backslash escapes undone, UTF-8 converted to code page 936. Invalid bytes are counted in
// `invalid` when the caller asks.
std::string decodeVcardName(std::string_view value, std::size_t* invalid = nullptr);

// Reads every record in order and hands each contact to `each` as soon as it is read, so a long file
// need not be held twice; the problems go into `problems`.
void readVcfCode(std::string_view text, const ContactSink& each, std::vector<ReadProblem>& problems);

// Reads every record in order as readVcfCode does, with every field it holds: all numbers with their
// kinds, e-mail addresses, organisation and department, title, address, birthday and note. The
// card's name is the name readVcfCode gives, and the problems are the same.
void readVcfCards(std::string_view text, const CardSink& each, std::vector<ReadProblem>& problems);

// One piece of a vCard file, read on its own as if the file began there, so that the pieces of a
// long file can be read through small buffers, side by side on several threads. VcfPiecesInOrder
// then puts them in their places, so that the contacts, problems and line numbers are those of
// readVcfCode over the whole file.
class VcfPiece {
  public:
    // The length of the front of `text` that ends where a later record begins, on a BEGIN line of its
    // own whose line end is in `text` too; 0 when there is none. A file is cut into pieces there.
    static std::size_t wholeRecordsIn(std::string_view text);

    VcfPiece();
    ~VcfPiece();
    VcfPiece(const VcfPiece&) = delete;
    VcfPiece& operator=(const VcfPiece&) = delete;

    // The piece's bytes, set before read() and kept until the piece is in its place: a piece that
    // follows one ending inside a record is read again, on from there.
    std::string& text() { return text_; }
    // `fileStart`: the piece is the file's first, where a byte-order mark may stand. A piece may be
    // read on any thread, and used again once VcfPiecesInOrder has taken it.
    void read(bool fileStart);

  private:
    friend class VcfPiecesInOrder;
    struct Reader;
    std::string text_;
    std::unique_ptr<Reader> reader_;
};

// Takes the read pieces of a file in their order and hands on their contacts and problems as one
// reading of the whole file would: the same contacts, problems and line numbers. A piece's own reading is
// used when the piece before it ended between records, as nearly every piece does; otherwise its bytes are
// read again after that piece's.
class VcfPiecesInOrder {
  public:
    VcfPiecesInOrder(ContactSink each, std::vector<ReadProblem>& problems);
    ~VcfPiecesInOrder();
    VcfPiecesInOrder(const VcfPiecesInOrder&) = delete;
    VcfPiecesInOrder& operator=(const VcfPiecesInOrder&) = delete;

    // The next piece, read.
    void add(VcfPiece& piece);
    // After the last piece.
    void finish();

  private:
    void handOn();

    ContactSink each_;
    std::vector<ReadProblem>& problems_;
    std::unique_ptr<VcfPiece::Reader> last_;  // the reader of the pieces taken so far
};

// Reads every record of a text (a VCF code or a .vcf file) into contacts, in the order of the
// records, with the problems met on the way. A text without any record gives no contacts.
ReadResult parseVcfCode(std::string_view text);

namespace testing {
// Bytes the reader of this thread has looked at to join continuation lines, so far: a measure of
// the unfolding's work that does not depend on the machine's speed.
std::size_t unfoldingWork();
}  // namespace testing

}  // namespace quenlo
