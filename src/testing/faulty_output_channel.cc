/*
 * Wraps output channels so that a test can make a write, sync or close fail. FaultyOutputChannels
 * returns a function that puts a FaultyOutputChannel around each channel it is given; Write, Sync
 * and Close there go through Check first and reach the wrapped channel when the fault returns 0.
 */
#include "testing/faulty_output_channel.h"

#include <memory>

namespace kovisk::test_support {

using platform::Failure;
using platform::FailureCode;
using platform::OutputChannel;

namespace {

class FaultyOutputChannel : public OutputChannel {
 public:
  FaultyOutputChannel(std::unique_ptr<OutputChannel> channel, std::string host_path,
                      std::shared_ptr<const ChannelFault> fault)
      : channel_(std::move(channel)), host_path_(std::move(host_path)), fault_(std::move(fault)) {}

  size_t Write(const char* data, size_t size) override {
    Check(ChannelCall::kWrite);
    return channel_->Write(data, size);
  }
  void Sync() override {
    Check(ChannelCall::kSync);
    channel_->Sync();
  }
  void Close() override {
    Check(ChannelCall::kClose);
    channel_->Close();
  }
  bool open() const override { return channel_->open(); }

 private:
  void Check(ChannelCall call) const {
    // A code other than 0 throws before the wrapped channel is called, so a write that fails here
    // passes on none of its data.
    if (int code = (*fault_)(call, host_path_)) {
      throw Failure(static_cast<FailureCode>(code)).WithSystemMessage("injected");
    }
  }

  std::unique_ptr<OutputChannel> channel_;
  std::string host_path_;
  std::shared_ptr<const ChannelFault> fault_;
};

}  // namespace

platform::OutputChannelWrapper FaultyOutputChannels(ChannelFault fault) {
  // The wrapped channels share one fault object, so a count it keeps runs on from file to file.
  auto shared = std::make_shared<const ChannelFault>(std::move(fault));
  return [shared](std::unique_ptr<OutputChannel> channel, const std::string& host_path) {
    return std::make_unique<FaultyOutputChannel>(std::move(channel), host_path, shared);
  };
}

}  // namespace kovisk::test_support
