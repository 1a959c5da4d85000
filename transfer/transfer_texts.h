// The fixed texts of the mail transfer (string-table entries by number, and our own).
#pragma once

namespace kesrow::txt {

// String table.
inline constexpr const char* kMinutes = "Minutes";                     // 6
inline constexpr const char* kCheckMail = "&Check Mail";               // 10
inline constexpr const char* kOutboxRow = " Outbox";                   // 20
inline constexpr const char* kNoWaveDevices =
    "No wave devices available, unable to play sound";                 // 92
inline constexpr const char* kCancel = "&Cancel";                      // 102
inline constexpr const char* kTaskCompleted = "Task Completed";        // 103
inline constexpr const char* kCheckingMail = "Checking Mail...";       // 104
inline constexpr const char* kDownloading = "Downloading Message(s)...";  // 106
inline constexpr const char* kGettingMessage = "Getting Message ";     // 107
inline constexpr const char* kLargerThan = "Message is larger than ";  // 108
inline constexpr const char* kContinueLoading = " bytes, continue loading?";  // 109
inline constexpr const char* kMessagesTransferred = "Messages Transferred";   // 110
inline constexpr const char* kServerSaid = "Error: Server said ";      // 111
inline constexpr const char* kConnecting = "Connecting to mail server...";  // 112
inline constexpr const char* kDoneChecking = "Done checking mail";     // 113
inline constexpr const char* kLanguageMarker = "[en]";                 // 114
inline constexpr const char* kConnected = "Connected...";              // 115

// Fixed texts of the transfer.
inline constexpr const char* kCancelled = "Cancelled";
inline constexpr const char* kNotConnectedCaption = "Not connected to the Internet";
inline constexpr const char* kNotConnectedStatus = "Not Connected";
inline constexpr const char* kMessagesOnServer = " message(s) on server...";
inline constexpr const char* kFilterMessage = "Filter Message: ";
inline constexpr const char* kDisabled = "Disabled";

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
