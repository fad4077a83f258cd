#pragma once
// Small ONNX networks written byte by byte (the few protobuf messages of a
// ModelProto), for testing code that loads and runs networks without shipping
// one: a chain of convolutions and activations with fixed weights.
#include <string>
#include <vector>

namespace photoline::testkit {

struct OnnxLayer {
  enum Kind { Conv, Sigmoid, Relu };
  Kind kind = Conv;
  // Conv only: outChannels x inChannels x kernel x kernel weights (row-major),
  // one bias per output channel; padded to keep the size, stride 1.
  int outChannels = 1;
  int kernel = 1;
  std::vector<float> weights;
  std::vector<float> bias;
};

// A 1 x channels x height x width float input "input" through the layers to
// one output "mask". Empty layers give a network that is only an identity.
std::string onnxNetwork(int channels, int height, int width, const std::vector<OnnxLayer>& layers);

// Writes it to a file; false when it cannot be written.
bool writeOnnxNetwork(const std::string& path, int channels, int height, int width,
                      const std::vector<OnnxLayer>& layers);

}  // namespace photoline::testkit
