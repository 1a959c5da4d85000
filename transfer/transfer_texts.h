// The fixed texts of the mail transfer (string-table entries by number, and our own).
#pragma once

#include <string>

#include "platform/core/string_table.h"

namespace kesrow::txt {

inline std::string S(int id) { return LoadResString(id); }


// String-table entries, loaded with LoadResString.
inline constexpr int kCheckMail = 10;
inline constexpr int kOutboxRow = 20;
inline constexpr int kNoWaveDevices = 92;
inline constexpr int kCancel = 102;
inline constexpr int kTaskCompleted = 103;
inline constexpr int kCheckingMail = 104;
inline constexpr int kDownloading = 106;
inline constexpr int kGettingMessage = 107;
inline constexpr int kLargerThan = 108;
inline constexpr int kContinueLoading = 109;
inline constexpr int kMessagesTransferred = 110;
inline constexpr int kServerSaid = 111;
inline constexpr int kConnecting = 112;
inline constexpr int kDoneChecking = 113;
inline constexpr int kLanguageMarker = 114;
inline constexpr int kConnected = 115;

// Fixed texts of the transfer.
inline constexpr const char* kCancelled = "Cancelled";
inline constexpr const char* kNotConnectedCaption = "Not connected to the Internet";
inline constexpr const char* kNotConnectedStatus = "Not Connected";
inline constexpr const char* kMessagesOnServer = " message(s) on server...";
inline constexpr const char* kFilterMessage = "Filter Message: ";

// Texts of the decided repairs.
inline constexpr const char* kServerClosed = "Error: the server closed the connection";
inline constexpr const char* kServerSilent = "The server stopped answering";
inline constexpr const char* kNotStoredSuffix =
    " message(s) could not be stored and stay on the server.";
inline constexpr const char* kNoRecipient = "A message without a recipient address was not sent.";
inline constexpr const char* kNoSender =
    "A message was not sent: its account has no return address.";
inline constexpr const char* kUnsafeCharacter =
    "Nothing was sent: a line break or NUL character stands in ";  // + what, "."
inline constexpr const char* kWebMailUnavailable = "Web-mail retrieval is not available.";

}  // namespace kesrow::txt
