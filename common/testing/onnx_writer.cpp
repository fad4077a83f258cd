/*
 * Builds an ONNX model in memory by appending protobuf fields to strings, without a protobuf
 * library. Helpers for keys and values sit at the bottom, helpers that each return one finished
 * message come next, and the network builder nests those messages from the inside out, because a
 * nested message is preceded by its length. Layers form a chain: each node reads the tensor name
 * the previous one produced, and the channel count is carried along to size the next convolution's
 * weights and the declared output. The file form writes the same bytes to disk.
 */
#include "onnx_writer.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace photoline::testkit {

namespace {

// Protobuf wire format: varints, and length-delimited fields holding strings,
// bytes or nested messages.
void varint(std::string& out, std::uint64_t v) {
  // Seven bits go out per byte, lowest group first, with the high bit set while more follow: 300
  // becomes 0xAC 0x02, and zero still gives one byte.
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}
void intField(std::string& out, int field, std::int64_t v) {
  // Wire type 0 (varint) leaves the low three bits of the key clear. Field 20 gives key 160, which
  // itself takes two bytes.
  varint(out, static_cast<std::uint64_t>(field) << 3);
  varint(out, static_cast<std::uint64_t>(v));
}
void bytesField(std::string& out, int field, const std::string& bytes) {
  varint(out, (static_cast<std::uint64_t>(field) << 3) | 2);
  varint(out, bytes.size());
  out += bytes;
}

// TensorProto: dims (1), data_type (2, FLOAT = 1), name (8), raw_data (9).
std::string tensor(const std::string& name, const std::vector<std::int64_t>& dims, const std::vector<float>& values) {
  std::string t;
  // A repeated field is written as one key and value per element, so the order of dims is the
  // order of the shape.
  for (std::int64_t d : dims) intField(t, 1, d);
  intField(t, 2, 1);
  bytesField(t, 8, name);
  std::string raw(values.size() * sizeof(float), '\0');
  if (!values.empty()) std::memcpy(&raw[0], values.data(), raw.size());  // little-endian, as ONNX stores it
  bytesField(t, 9, raw);
  return t;
}

// AttributeProto: name (1), ints (8), type (20, INTS = 7).
std::string intsAttribute(const std::string& name, const std::vector<std::int64_t>& values) {
  std::string a;
  bytesField(a, 1, name);
  for (std::int64_t v : values) intField(a, 8, v);
  intField(a, 20, 7);
  return a;
}

// NodeProto: input (1), output (2), name (3), op_type (4), attribute (5).
std::string node(const std::vector<std::string>& inputs, const std::string& output, const std::string& name,
                 const std::string& op, const std::vector<std::string>& attributes = {}) {
  std::string n;
  for (const std::string& i : inputs) bytesField(n, 1, i);
  bytesField(n, 2, output);
  bytesField(n, 3, name);
  bytesField(n, 4, op);
  for (const std::string& a : attributes) bytesField(n, 5, a);
  return n;
}

// ValueInfoProto: name (1), type (2: TypeProto.tensor_type (1): elem_type (1), shape (2: dim (1: dim_value (1)))).
std::string valueInfo(const std::string& name, const std::vector<std::int64_t>& dims) {
  std::string shape;
  for (std::int64_t d : dims) {
    std::string dim;
    // Each dimension is a message of its own, so the number of entries gives the rank.
    intField(dim, 1, d);
    bytesField(shape, 1, dim);
  }
  std::string tensorType;
  intField(tensorType, 1, 1);
  bytesField(tensorType, 2, shape);
  std::string type;
  bytesField(type, 1, tensorType);
  std::string info;
  bytesField(info, 1, name);
  bytesField(info, 2, type);
  return info;
}

}  // namespace

std::string onnxNetwork(int channels, int height, int width, const std::vector<OnnxLayer>& layers) {
  std::string graph;
  std::string initializers;
  std::string current = "input";
  int planes = channels;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const OnnxLayer& layer = layers[i];
    // The last layer must produce "mask", the name the graph declares as its output; earlier ones
    // get t0, t1 and so on.
    const std::string out = i + 1 == layers.size() ? "mask" : "t" + std::to_string(i);
    const std::string id = std::to_string(i);
    if (layer.kind == OnnxLayer::Conv) {
      // With stride 1, an odd kernel keeps the size: kernel 3 pads 1 on each side, and height + 2
      // - 3 + 1 = height.
      const int pad = layer.kernel / 2;
      bytesField(initializers, 5,
                 tensor("w" + id, {layer.outChannels, planes, layer.kernel, layer.kernel}, layer.weights));
      bytesField(initializers, 5, tensor("b" + id, {layer.outChannels}, layer.bias));
      bytesField(graph, 1,
                 node({current, "w" + id, "b" + id}, out, "conv" + id, "Conv",
                      {intsAttribute("kernel_shape", {layer.kernel, layer.kernel}),
                       intsAttribute("pads", {pad, pad, pad, pad}), intsAttribute("strides", {1, 1})}));
      planes = layer.outChannels;
    } else {
      bytesField(graph, 1, node({current}, out, "act" + id, layer.kind == OnnxLayer::Sigmoid ? "Sigmoid" : "Relu"));
    }
    current = out;
  }
  if (layers.empty()) {
    // Without this node nothing would produce the declared output.
    bytesField(graph, 1, node({"input"}, "mask", "same", "Identity"));
    current = "mask";
  }
  bytesField(graph, 2, "tiny");
  graph += initializers;
  bytesField(graph, 11, valueInfo("input", {1, channels, height, width}));
  // Activations leave planes alone, so this is the last convolution's outChannels, or the input's
  // channels when there is none.
  bytesField(graph, 12, valueInfo("mask", {1, planes, height, width}));

  // ModelProto: ir_version (1), producer_name (2), graph (7), opset_import (8: domain (1), version (2)).
  std::string model;
  intField(model, 1, 7);
  bytesField(model, 2, "photoline-tests");
  bytesField(model, 7, graph);
  std::string opset;
  bytesField(opset, 1, "");
  intField(opset, 2, 11);
  bytesField(model, 8, opset);
  return model;
}

bool writeOnnxNetwork(const std::string& path, int channels, int height, int width,
                      const std::vector<OnnxLayer>& layers) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = onnxNetwork(channels, height, width, layers);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings out errors still held in the buffer; a failed open also ends up false
  // here.
  return static_cast<bool>(out.flush());
}

}  // namespace photoline::testkit
