// Whether a message on a server is a copy already stored, told by its header: a server may
// give one message another size at a later listing (an mbox-backed server adds its status
// fields once the message was read), and only the header can say it is the same message.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

// The header as the comparison sees it: the store's normal form of it (ParseHeaders' Header:
// CR LF line ends, folds joined, TABs as blanks, no empty lines at the ends) without the
// fields servers add or change (Status, X-Status, X-UID, X-Keywords, X-IMAP, X-IMAPbase,
// Content-Length, Lines). Every other byte counts; a Message-ID alone never proves anything.
std::string HeaderForComparison(std::string_view header);

// True when two header texts (as fetched or as a record holds them) name the same message.
bool SameStoredHeader(std::string_view a, std::string_view b);

}  // namespace kesrow
