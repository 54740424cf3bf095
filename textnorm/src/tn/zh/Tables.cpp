#include "textnorm/src/tn/zh/Tables.h"

namespace txnorm {

const WordMap<std::string>& TN_ZH_WHITELIST() {
  static const WordMap<std::string> table = {
      {"Dr.", "boshi"},
      {"Dr", "boshi"},
      {"Mr.", "xiansheng"},
      {"Mr", "xiansheng"},
      {"Mrs.", "taitai"},
      {"Mrs", "taitai"},
      {"Ms.", "nvshi"},
      {"Ms", "nvshi"},
      {"Prof.", "jiaoshou"},
      {"St.", "sheng"},
      {"Jr.", "xiao"},
      {"Sr.", "lao"},
      {"etc.", "deng deng"},
      {"vs.", "dui"},
      {"vs", "dui"},
      {"No.", "hao"},
      {"Inc.", "gongsi"},
      {"Ltd.", "youxian gongsi"},
      {"Co.", "gongsi"},
  };
  return table;
}

const WordMap<std::string>& TN_ZH_MEASURE_UNITS() {
  static const WordMap<std::string> table = {
      {"mm", "haomi"},
      {"cm", "limi"},
      {"m", "mi"},
      {"km", "gongli"},
      {"in", "yingcun"},
      {"ft", "yingchi"},
      {"mi", "yingli"},
      {"mg", "haoke"},
      {"g", "ke"},
      {"kg", "gongjin"},
      {"lb", "bang"},
      {"oz", "angsi"},
      {"t", "dun"},
      {"ml", "haosheng"},
      {"l", "sheng"},
      {"L", "sheng"},
      {"km/h", "gongli mei xiaoshi"},
      {"mph", "yingli mei xiaoshi"},
      {"m/s", "mi mei miao"},
      {"s", "miao"},
      {"sec", "miao"},
      {"min", "fenzhong"},
      {"h", "xiaoshi"},
      {"hr", "xiaoshi"},
      {"\xC2\xB0" "C", "sheshidu"},
      {"\xC2\xB0" "F", "huashidu"},
      {"KB", "qianzi jie"},
      {"MB", "zhaozi jie"},
      {"GB", "jizi jie"},
      {"TB", "taizi jie"},
      {"Hz", "hezi"},
      {"kHz", "qianhezi"},
      {"MHz", "zhaohezi"},
      {"GHz", "jihezi"},
  };
  return table;
}

}  // namespace txnorm
