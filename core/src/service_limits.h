#pragma once

// How much the service may send in one piece. Past any of these a reply is
// refused as unreadable and a live message is dropped, so that no input from
// the service can hold the UI thread for long or run the memory up.

#include <QtGlobal>

namespace hvt::limits {

// The body of one REST reply.
inline constexpr qint64 replyBytes = 16 * 1024 * 1024;
// An error reply's body is read for its "error" text only up to this size.
inline constexpr qint64 errorBodyBytes = 64 * 1024;
// One live-channel message. The socket refuses a larger one from its frame's
// head, before it is read (it closes, and the channel reconnects: taking in
// and decoding 10 MB held the UI thread for 160 ms); the store drops one that
// reaches it by another way.
inline constexpr qint64 liveMessageBytes = 4 * 1024 * 1024;
// One text (or key) of a document, in UTF-8 bytes: names, chat and error
// texts are shown, and laying out a very long one holds the UI thread (a
// device name of 64 KiB held it for 80 ms).
inline constexpr qint64 textBytes = 16 * 1024;
// Texts that carry data rather than words (the chunks of a lite frame, a
// session description) may be longer; they are never laid out.
inline constexpr qint64 dataTextBytes = 1024 * 1024;
// The entries of one list. (Reading each costs a little on the UI thread.)
inline constexpr qint64 listEntries = 20'000;
// The members of one object: finding a key among an object's members takes
// longer the more it has, so a large object costs the square of its size.
inline constexpr qint64 objectMembers = 5'000;
// Every value of one document together.
inline constexpr qint64 documentValues = 2'000'000;
// The devices of one family document.
inline constexpr qint64 familyDevices = 5'000;

} // namespace hvt::limits
