// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "sandbox/wire.h"
#include "util/error.h"

namespace vistrel::sandbox {
namespace {

TEST(DecoderWire, RequestAndReplyComeBackAsSent) {
  DecodeRequest request{Op::Decode, "/pictures/été.JPG", {640, 480, 1}, {7, 1ull << 40}, {true, 9, 73400320}};
  const DecodeRequest back = DecodeRequestBytes(EncodeRequest(request));
  EXPECT_EQ(back.op, Op::Decode);
  EXPECT_EQ(back.forget, request.forget);
  EXPECT_TRUE(back.spare.ok);
  EXPECT_EQ(back.spare.id, 9u);
  EXPECT_EQ(back.spare.capacity, 73400320u);
  EXPECT_EQ(back.name, request.name);
  EXPECT_EQ(back.options.reduce_to_width, 640);
  EXPECT_EQ(back.options.reduce_to_height, 480);
  EXPECT_EQ(back.options.registry_only, 1);

  DecodeReply reply;
  reply.ok = true;
  reply.kind = 3;
  reply.frames.push_back({2, 3, 8, 40, 16, {{1, 2, 3, 0}, {250, 251, 252, 0}}, 0});
  reply.frames.push_back({6000, 4000, 24, 0, 72000000, {}, 1ull << 33});
  reply.notices.push_back({"Error", "Picture reading failed!", true});
  reply.listing = {"(0010,0010) PN Patient's Name: Doe^Jane", ""};
  reply.frames_in_file = 12;
  const DecodeReply got = DecodeReplyBytes(EncodeReply(reply));
  ASSERT_EQ(got.frames.size(), 2u);
  EXPECT_EQ(got.frames[0].width, 2);
  EXPECT_EQ(got.frames[0].buffer_id, 0u);
  EXPECT_EQ(got.frames[1].bytes, 72000000u);
  EXPECT_EQ(got.frames[1].buffer_id, 1ull << 33);
  EXPECT_EQ(got.frames[0].delay_ms, 40);
  EXPECT_EQ(got.frames[0].palette, reply.frames[0].palette);
  ASSERT_EQ(got.notices.size(), 1u);
  EXPECT_TRUE(got.notices[0].read_failed);
  EXPECT_EQ(got.notices[0].text, "Picture reading failed!");
  EXPECT_EQ(got.listing, reply.listing);
  EXPECT_EQ(got.frames_in_file, 12);
}

// The whole picture's size and an animation's loop count close the reply; an older decoder's
// reply without them reads as zeros.
TEST(DecoderWire, PictureSizeAndLoopCountTravelAtTheEnd) {
  DecodeReply reply;
  reply.ok = true;
  reply.picture_width = 4032;
  reply.picture_height = 3024;
  reply.loop_count = 3;
  const std::vector<std::uint8_t> bytes = EncodeReply(reply);
  const DecodeReply got = DecodeReplyBytes(bytes);
  EXPECT_EQ(got.picture_width, 4032);
  EXPECT_EQ(got.picture_height, 3024);
  EXPECT_EQ(got.loop_count, 3);
  const DecodeReply older = DecodeReplyBytes(std::span(bytes).first(bytes.size() - 12));
  EXPECT_TRUE(older.ok);
  EXPECT_EQ(older.picture_width, 0);
  EXPECT_EQ(older.loop_count, 0);
}

// The options block carries its own length: a sender with more fields than the reader knows, or
// fewer, is still understood.
TEST(DecoderWire, OptionsFromANewerOrOlderSenderAreRead) {
  DecodeOptions sent;
  sent.reduce_to_width = 7;
  sent.reduce_to_height = 9;
  sent.auto_rotate = 0;
  sent.header_only = 1;
  std::vector<std::uint8_t> bytes = EncodeRequest({Op::Decode, "a.png", sent, {}, {}});
  // The options block (six 4-byte fields after its 4-byte length) is the message's tail.
  const std::size_t fields = 6 * 4;
  const std::size_t block_at = bytes.size() - fields - 4;
  ASSERT_EQ(bytes[block_at], fields);
  // Newer: one more 4-byte field at the end of the block.
  std::vector<std::uint8_t> newer = bytes;
  newer[block_at] = fields + 4;
  newer.insert(newer.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  const DecodeRequest n = DecodeRequestBytes(newer);
  EXPECT_EQ(n.options.reduce_to_height, 9);
  EXPECT_EQ(n.options.auto_rotate, 0);
  EXPECT_EQ(n.options.header_only, 1);
  // Older: the block holds the two reduction fields only; the rest take their defaults.
  std::vector<std::uint8_t> older(bytes.begin(), bytes.end() - 16);
  older[block_at] = 8;
  const DecodeRequest o = DecodeRequestBytes(older);
  EXPECT_EQ(o.options.reduce_to_width, 7);
  EXPECT_EQ(o.options.registry_only, 0);
  EXPECT_EQ(o.options.auto_rotate, 1);
  EXPECT_EQ(o.options.header_only, 0);
}

TEST(DecoderWire, MessagesCutShortOrWithAbsurdCountsAreRefused) {
  const std::vector<std::uint8_t> bytes = EncodeRequest({Op::Decode, "a.png", {}, {3}, {}});
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(DecodeRequestBytes(std::span(bytes).first(cut)), Error) << cut;
  DecodeReply reply;
  reply.ok = true;
  std::vector<std::uint8_t> r = EncodeReply(reply);
  r[4 + 4 + 4 + 4 + 4] = 0xFF;  // the frame count: far more frames than the message holds
  EXPECT_THROW(DecodeReplyBytes(r), Error);
}

// The pixel-buffer messages in the middle of a decode: told apart from a reply by their first
// bytes, and refused when cut short.
TEST(DecoderWire, BufferRequestsAndGrantsComeBackAsSent) {
  const std::vector<std::uint8_t> ask = EncodeBufferRequest({72000000});
  EXPECT_TRUE(IsBufferRequest(ask));
  EXPECT_FALSE(IsBufferRequest(EncodeReply({})));
  EXPECT_EQ(BufferRequestBytes(ask).bytes, 72000000u);
  const std::vector<std::uint8_t> grant = EncodeBufferGrant({true, 5, 73400320});
  const BufferGrant got = BufferGrantBytes(grant);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.id, 5u);
  EXPECT_EQ(got.capacity, 73400320u);
  EXPECT_THROW(BufferGrantBytes(ask), Error);
  for (std::size_t cut = 0; cut < grant.size(); ++cut) EXPECT_THROW(BufferGrantBytes(std::span(grant).first(cut)), Error) << cut;
  for (std::size_t cut = 0; cut < ask.size(); ++cut) EXPECT_THROW(BufferRequestBytes(std::span(ask).first(cut)), Error) << cut;
}

}  // namespace
}  // namespace vistrel::sandbox
