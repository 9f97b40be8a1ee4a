#ifndef KOVISK_HOST_NODELIST_H_
#define KOVISK_HOST_NODELIST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace kovisk::host {

// The two fields a nodelist lookup gives.
struct NodelistEntry {
  std::string bbs_name;    // columns 40 to 60 of the node's line, trailing blanks removed
  std::string sysop_name;  // columns 62 on, without a ")"-closed 9-character suffix
  bool found = true;       // false: the node is not in the nodelist, its names stand in
  // True when the nodelist changed while the node's line was read, and again when it was read
  // anew, or the node was then not in it (a new edition half written): neither name can be
  // trusted, and both are empty.
  bool changed = false;
};

// The nodelist of one run, home_directory + "NODELIST.BBS"; the run makes one and every
// lookup of the run goes through it.
//
// A lookup finds the address's key, the address followed by a blank, at its first occurrence
// in the file that starts the file or follows a byte that is not an ASCII digit; the node's
// line runs from the key to the next carriage return or the end of the file. A key that is
// not in the file is tried once more in the address's other form (zero-filled "012/005" or
// plain "12/5"). A node that is still not found, or a missing nodelist (which is not created),
// gives an empty BBS name and the Sysop name "Sysop".
//
// The program never writes the file, so it is read in one pass, shared by every lookup of the
// run: the pass notes where each key of the form "digits/digits" first stands and goes only as
// far as the lookups so far need. A lookup of a key the pass has noted reads just the node's
// line; one of a key it has not met yet takes the pass on until it meets the key, and one that
// must know that a key is nowhere in the file takes the pass to the end, once for the run.
// Nothing of the file is read before the first lookup, and the pass reads no byte twice. An
// address of another shape or longer than 16 characters (only the own address, which is the
// schedule's text, can be one) is searched for on its own, from the start of the file.
//
// The host may write a new edition while the run reads it. A line is taken at a place the pass
// noted only when the key still stands there, and a lookup counts only when the file's size and
// last change are still those the pass began with; otherwise the nodelist is read anew from its
// start for that lookup, and when it changes once more, or the node is then not in it, the
// lookup gives NodelistEntry::changed.
class Nodelist {
 public:
  Nodelist(platform::FileSystem& fs, std::string_view home_directory);
  ~Nodelist();
  Nodelist(const Nodelist&) = delete;
  Nodelist& operator=(const Nodelist&) = delete;

  // The node's BBS name and Sysop name. Failures of the file carry the operation
  // "LookupNodelist"; a lookup after a failure opens the file anew and starts a new pass.
  NodelistEntry Lookup(std::string_view address);

 private:
  // Where each key met so far first stands, by its code. The keys are kept in the order the
  // pass meets them, which costs next to nothing to fill, and a search reads them from the first
  // on, so that it finds a key's first place. A run that searches them often (many requests)
  // enters them, at its kIndexedSearches-th search, into a table by code that holds each code's
  // first place (and, at each search after that, the keys the pass has met since), and finds
  // them there from then on: a nightly run of one request never pays for the table.
  class FirstOffsets {
   public:
    // Notes where a key of `code` stands; a key met before keeps its first place.
    void Note(uint64_t code, uint64_t offset) {
      codes_.push_back(code);
      offsets_.push_back(offset);
    }
    std::optional<uint64_t> Find(uint64_t code);
    // Makes room for `keys` keys to be noted.
    void Reserve(size_t keys) {
      codes_.reserve(keys);
      offsets_.reserve(keys);
    }
    void Clear();

   private:
    // The slot where a search for `code` begins.
    size_t FirstSlot(uint64_t code) const {
      return static_cast<size_t>((code * 0x9E3779B97F4A7C15u) >> (64 - slot_bits_));
    }
    // Makes a table of `slot_count` slots (a power of two) and enters every key noted.
    void Build(size_t slot_count);
    // Enters the keys noted since the table was last brought up to date, each unless its code
    // is there already; makes a table twice as large when three quarters of it are taken.
    void EnterNew();

    // The keys noted, in the order met: each one's code and place, apart, so that a search
    // in the order met reads the codes alone.
    std::vector<uint64_t> codes_;
    std::vector<uint64_t> offsets_;
    // Open addressing by code once made: a slot holds the index of its code's first place in
    // the keys noted, plus one; 0 marks a free slot. The first `entered_` keys are in it.
    std::vector<uint32_t> slots_;
    int slot_bits_ = 0;
    size_t taken_ = 0;  // slots taken
    size_t entered_ = 0;
    int searches_ = 0;
  };

  void StartOver();
  // The line of the address or of its other form, as this pass reads the file.
  std::optional<std::string> FindEitherForm(std::string_view address);
  std::optional<std::string> FindLine(std::string_view address);
  // Whether the file is as the pass began with it and every noted key stood at its place.
  bool Unchanged();
  // Takes the pass on until it notes the first occurrence of the key of `code` and returns
  // its line; nothing when the file ends first.
  std::optional<std::string> PassOnTo(uint64_t code, std::string_view key);
  // Puts the next piece of the file in the pass's buffer, behind the few last bytes of the
  // piece before; false when none is left.
  bool NextPiece();
  // Appends the next bytes of the file to the pass's buffer; false when none are left.
  bool ReadOn();
  // The line of the key that the pass has just noted, whose blank ends the bytes scanned.
  std::string LineInBuffer(std::string_view key);
  // The line of the key at `offset`, read anew; nothing, and moved_ set, when the key no
  // longer stands there.
  std::optional<std::string> LineAt(uint64_t offset, std::string_view key);
  std::optional<std::string> SearchFromStart(std::string_view key);
  std::string_view Held() const { return std::string_view(buffer_.data(), held_); }

  platform::FileSystem& fs_;
  std::string path_;
  // False before the first lookup and while a lookup is under way, so that the lookup after
  // one that failed starts over.
  bool settled_ = false;
  std::unique_ptr<platform::RecordFile> file_;  // null when there is no nodelist
  platform::FileStamp stamp_;                   // the file's when the pass began
  bool moved_ = false;                          // a noted key no longer stood at its place

  // The pass: the first held_ bytes of buffer_ are those of the file from buffer_offset_ on,
  // of which the first scanned_ have been looked at.
  std::string buffer_;
  size_t held_ = 0;
  uint64_t buffer_offset_ = 0;
  size_t scanned_ = 0;
  bool read_to_end_ = false;  // the buffer holds the file's last byte
  FirstOffsets first_at_;

  // Addresses already looked up: the own node is looked up for every report.
  std::map<std::string, NodelistEntry, std::less<>> found_;
};

}  // namespace kovisk::host

#endif  // KOVISK_HOST_NODELIST_H_
