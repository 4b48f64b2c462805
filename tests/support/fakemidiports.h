#pragma once

#include "platform/midiports.h"

#include <map>
#include <vector>

// MIDI ports that are only what the test says: ports come and go with Plug and Unplug, Play
// delivers a message as the port's thread would, and what Korvel sends is kept per port.
class FakeMidiPorts : public MidiPorts {
public:
  void Plug(const QString& port, bool withOutput = true) {
    inputs_ << port;
    if (withOutput) {
      outputs_ << port;
    }
  }
  void Unplug(const QString& port) {
    inputs_.removeAll(port);
    outputs_.removeAll(port);
  }
  // Delivers bytes from `port` if it is open; false when it is not.
  bool Play(const QString& port, std::initializer_list<int> bytes, std::int64_t timeNs = 0) {
    if (!openInputs_.contains(port) || !receiver_) {
      return false;
    }
    MidiMessage message;
    for (int byte : bytes) {
      message.bytes[static_cast<std::size_t>(message.size++)] = static_cast<std::uint8_t>(byte);
    }
    message.timeNs = timeNs;
    receiver_(port, message);
    return true;
  }
  bool IsOpen(const QString& port) const { return openInputs_.contains(port); }
  std::vector<MidiMessage>& Sent(const QString& port) { return sent_[port]; }

  QStringList Inputs() override { return inputs_; }
  QStringList Outputs() override { return outputs_; }
  bool OpenInput(const QString& port) override {
    if (!inputs_.contains(port)) {
      return false;
    }
    openInputs_ << port;
    return true;
  }
  void CloseInput(const QString& port) override { openInputs_.removeAll(port); }
  bool OpenOutput(const QString& port) override {
    if (!outputs_.contains(port)) {
      return false;
    }
    openOutputs_ << port;
    return true;
  }
  void CloseOutput(const QString& port) override { openOutputs_.removeAll(port); }
  void Send(const QString& port, const MidiMessage& message) override {
    if (openOutputs_.contains(port)) {
      sent_[port].push_back(message);
    }
  }
  void SetReceiver(Receiver receiver) override { receiver_ = std::move(receiver); }

private:
  QStringList inputs_;
  QStringList outputs_;
  QStringList openInputs_;
  QStringList openOutputs_;
  Receiver receiver_;
  std::map<QString, std::vector<MidiMessage>> sent_;
};
