#include "scale_by_power_of_ten.h"

#include <cstddef>
#include <cstdint>

#include "precondition/precondition.h"

namespace numtext {

namespace {
// Flags raised while building a tabulated power step by step.
constexpr std::uint8_t kExact = 0;
constexpr std::uint8_t kRounded = ArithmeticFlags::kInexact;
}  // namespace

// Entry m: the significand and sign-and-exponent word of the power that the
// step-by-step construction of scaleByPowerOfTen gives for |n| = m, and the
// flags that construction raises (kInexact where one of its products
// rounds). Printed by tools/print_power_table, which builds each entry with
// detail::stepwisePowerOfTen; a test rebuilds every entry the same way, and
// another checks that this text is the program's output.
constexpr std::array<TabulatedPowerOfTen, kTabulatedPowerLimit + 1> kTabulatedPowersOfTen = {{
    {0x8000000000000000u, 0x3FFF, kExact},    // 10^0
    {0xA000000000000000u, 0x4002, kExact},    // 10^1
    {0xC800000000000000u, 0x4005, kExact},    // 10^2
    {0xFA00000000000000u, 0x4008, kExact},    // 10^3
    {0x9C40000000000000u, 0x400C, kExact},    // 10^4
    {0xC350000000000000u, 0x400F, kExact},    // 10^5
    {0xF424000000000000u, 0x4012, kExact},    // 10^6
    {0x9896800000000000u, 0x4016, kExact},    // 10^7
    {0xBEBC200000000000u, 0x4019, kExact},    // 10^8
    {0xEE6B280000000000u, 0x401C, kExact},    // 10^9
    {0x9502F90000000000u, 0x4020, kExact},    // 10^10
    {0xBA43B74000000000u, 0x4023, kExact},    // 10^11
    {0xE8D4A51000000000u, 0x4026, kExact},    // 10^12
    {0x9184E72A00000000u, 0x402A, kExact},    // 10^13
    {0xB5E620F480000000u, 0x402D, kExact},    // 10^14
    {0xE35FA931A0000000u, 0x4030, kExact},    // 10^15
    {0x8E1BC9BF04000000u, 0x4034, kExact},    // 10^16
    {0xB1A2BC2EC5000000u, 0x4037, kExact},    // 10^17
    {0xDE0B6B3A76400000u, 0x403A, kExact},    // 10^18
    {0x8AC7230489E80000u, 0x403E, kExact},    // 10^19
    {0xAD78EBC5AC620000u, 0x4041, kExact},    // 10^20
    {0xD8D726B7177A8000u, 0x4044, kExact},    // 10^21
    {0x878678326EAC9000u, 0x4048, kExact},    // 10^22
    {0xA968163F0A57B400u, 0x404B, kExact},    // 10^23
    {0xD3C21BCECCEDA100u, 0x404E, kExact},    // 10^24
    {0x84595161401484A0u, 0x4052, kExact},    // 10^25
    {0xA56FA5B99019A5C8u, 0x4055, kExact},    // 10^26
    {0xCECB8F27F4200F3Au, 0x4058, kExact},    // 10^27
    {0x813F3978F8940984u, 0x405C, kRounded},  // 10^28
    {0xA18F07D736B90BE5u, 0x405F, kRounded},  // 10^29
    {0xC9F2C9CD04674EDFu, 0x4062, kRounded},  // 10^30
    {0xFC6F7C4045812296u, 0x4065, kRounded},  // 10^31
    {0x9DC5ADA82B70B59Eu, 0x4069, kExact},    // 10^32
    {0xC5371912364CE306u, 0x406C, kRounded},  // 10^33
    {0xF684DF56C3E01BC7u, 0x406F, kRounded},  // 10^34
    {0x9A130B963A6C115Cu, 0x4073, kRounded},  // 10^35
    {0xC097CE7BC90715B3u, 0x4076, kRounded},  // 10^36
    {0xF0BDC21ABB48DB20u, 0x4079, kRounded},  // 10^37
    {0x96769950B50D88F4u, 0x407D, kRounded},  // 10^38
    {0xBC143FA4E250EB31u, 0x4080, kRounded},  // 10^39
    {0xEB194F8E1AE525FDu, 0x4083, kRounded},  // 10^40
    {0x92EFD1B8D0CF37BEu, 0x4087, kRounded},  // 10^41
    {0xB7ABC627050305AEu, 0x408A, kRounded},  // 10^42
    {0xE596B7B0C643C71Au, 0x408D, kRounded},  // 10^43
    {0x8F7E32CE7BEA5C70u, 0x4091, kRounded},  // 10^44
    {0xB35DBF821AE4F38Cu, 0x4094, kRounded},  // 10^45
    {0xE0352F62A19E306Fu, 0x4097, kRounded},  // 10^46
    {0x8C213D9DA502DE45u, 0x409B, kRounded},  // 10^47
    {0xAF298D050E4395D7u, 0x409E, kRounded},  // 10^48
    {0xDAF3F04651D47B4Cu, 0x40A1, kRounded},  // 10^49
    {0x88D8762BF324CD10u, 0x40A5, kRounded},  // 10^50
    {0xAB0E93B6EFEE0054u, 0x40A8, kRounded},  // 10^51
    {0xD5D238A4ABE98069u, 0x40AB, kRounded},  // 10^52
    {0x85A36366EB71F041u, 0x40AF, kRounded},  // 10^53
    {0xA70C3C40A64E6C52u, 0x40B2, kRounded},  // 10^54
    {0xD0CF4B50CFE20766u, 0x40B5, kRounded},  // 10^55
    {0x82818F1281ED44A0u, 0x40B9, kRounded},  // 10^56
    {0xA321F2D7226895C8u, 0x40BC, kRounded},  // 10^57
    {0xCBEA6F8CEB02BB3Au, 0x40BF, kRounded},  // 10^58
    {0xFEE50B7025C36A08u, 0x40C2, kRounded},  // 10^59
    {0x9F4F2726179A2245u, 0x40C6, kRounded},  // 10^60
    {0xC722F0EF9D80AAD6u, 0x40C9, kRounded},  // 10^61
    {0xF8EBAD2B84E0D58Cu, 0x40CC, kRounded},  // 10^62
    {0x9B934C3B330C8577u, 0x40D0, kRounded},  // 10^63
    {0xC2781F49FFCFA6D5u, 0x40D3, kExact},    // 10^64
    {0xF316271C7FC3908Au, 0x40D6, kRounded},  // 10^65
    {0x97EDD871CFDA3A56u, 0x40DA, kRounded},  // 10^66
    {0xBDE94E8E43D0C8ECu, 0x40DD, kRounded},  // 10^67
    {0xED63A231D4C4FB27u, 0x40E0, kRounded},  // 10^68
    {0x945E455F24FB1CF8u, 0x40E4, kRounded},  // 10^69
    {0xB975D6B6EE39E436u, 0x40E7, kRounded},  // 10^70
    {0xE7D34C64A9C85D44u, 0x40EA, kRounded},  // 10^71
    {0x90E40FBEEA1D3A4Bu, 0x40EE, kRounded},  // 10^72
    {0xB51D13AEA4A488DDu, 0x40F1, kRounded},  // 10^73
    {0xE264589A4DCDAB14u, 0x40F4, kRounded},  // 10^74
    {0x8D7EB76070A08AEDu, 0x40F8, kRounded},  // 10^75
    {0xB0DE65388CC8ADA8u, 0x40FB, kRounded},  // 10^76
    {0xDD15FE86AFFAD912u, 0x40FE, kRounded},  // 10^77
    {0x8A2DBF142DFCC7ABu, 0x4102, kRounded},  // 10^78
    {0xACB92ED9397BF996u, 0x4105, kRounded},  // 10^79
    {0xD7E77A8F87DAF7FCu, 0x4108, kRounded},  // 10^80
    {0x86F0AC99B4E8DAFDu, 0x410C, kRounded},  // 10^81
    {0xA8ACD7C0222311BDu, 0x410F, kRounded},  // 10^82
    {0xD2D80DB02AABD62Cu, 0x4112, kRounded},  // 10^83
    {0x83C7088E1AAB65DBu, 0x4116, kRounded},  // 10^84
    {0xA4B8CAB1A1563F52u, 0x4119, kRounded},  // 10^85
    {0xCDE6FD5E09ABCF27u, 0x411C, kRounded},  // 10^86
    {0x80B05E5AC60B6178u, 0x4120, kRounded},  // 10^87
    {0xA0DC75F1778E39D6u, 0x4123, kRounded},  // 10^88
    {0xC913936DD571C84Cu, 0x4126, kRounded},  // 10^89
    {0xFB5878494ACE3A5Fu, 0x4129, kRounded},  // 10^90
    {0x9D174B2DCEC0E47Bu, 0x412D, kRounded},  // 10^91
    {0xC45D1DF942711D9Au, 0x4130, kRounded},  // 10^92
    {0xF5746577930D6500u, 0x4133, kRounded},  // 10^93
    {0x9968BF6ABBE85F21u, 0x4137, kRounded},  // 10^94
    {0xBFC2EF456AE276E8u, 0x413A, kRounded},  // 10^95
    {0xEFB3AB16C59B14A3u, 0x413D, kRounded},  // 10^96
    {0x95D04AEE3B80ECE6u, 0x4141, kRounded},  // 10^97
    {0xBB445DA9CA61281Fu, 0x4144, kRounded},  // 10^98
    {0xEA1575143CF97226u, 0x4147, kRounded},  // 10^99
    {0x924D692CA61BE758u, 0x414B, kRounded},  // 10^100
    {0xB6E0C377CFA2E12Eu, 0x414E, kRounded},  // 10^101
    {0xE498F455C38B997Au, 0x4151, kRounded},  // 10^102
    {0x8EDF98B59A373FECu, 0x4155, kRounded},  // 10^103
    {0xB2977EE300C50FE7u, 0x4158, kRounded},  // 10^104
    {0xDF3D5E9BC0F653E0u, 0x415B, kRounded},  // 10^105
    {0x8B865B215899F46Du, 0x415F, kRounded},  // 10^106
    {0xAE67F1E9AEC07188u, 0x4162, kRounded},  // 10^107
    {0xDA01EE641A708DEAu, 0x4165, kRounded},  // 10^108
    {0x884134FE908658B2u, 0x4169, kRounded},  // 10^109
    {0xAA51823E34A7EEDFu, 0x416C, kRounded},  // 10^110
    {0xD4E5E2CDC1D1EA96u, 0x416F, kRounded},  // 10^111
    {0x850FADC09923329Eu, 0x4173, kRounded},  // 10^112
    {0xA6539930BF6BFF45u, 0x4176, kRounded},  // 10^113
    {0xCFE87F7CEF46FF17u, 0x4179, kRounded},  // 10^114
    {0x81F14FAE158C5F6Eu, 0x417D, kRounded},  // 10^115
    {0xA26DA3999AEF774Au, 0x4180, kRounded},  // 10^116
    {0xCB090C8001AB551Cu, 0x4183, kRounded},  // 10^117
    {0xFDCB4FA002162A64u, 0x4186, kRounded},  // 10^118
    {0x9E9F11C4014DDA7Eu, 0x418A, kRounded},  // 10^119
    {0xC646D63501A1511Eu, 0x418D, kRounded},  // 10^120
    {0xF7D88BC24209A565u, 0x4190, kRounded},  // 10^121
    {0x9AE757596946075Fu, 0x4194, kRounded},  // 10^122
    {0xC1A12D2FC3978937u, 0x4197, kRounded},  // 10^123
    {0xF209787BB47D6B84u, 0x419A, kRounded},  // 10^124
    {0x9745EB4D50CE6333u, 0x419E, kRounded},  // 10^125
    {0xBD176620A501FC00u, 0x41A1, kRounded},  // 10^126
    {0xEC5D3FA8CE427AFFu, 0x41A4, kRounded},  // 10^127
    {0x93BA47C980E98CE0u, 0x41A8, kExact},    // 10^128
    {0xB8A8D9BBE123F018u, 0x41AB, kExact},    // 10^129
    {0xE6D3102AD96CEC1Eu, 0x41AE, kExact},    // 10^130
    {0x9043EA1AC7E41393u, 0x41B2, kRounded},  // 10^131
    {0xB454E4A179DD1877u, 0x41B5, kRounded},  // 10^132
    {0xE16A1DC9D8545E95u, 0x41B8, kRounded},  // 10^133
    {0x8CE2529E2734BB1Du, 0x41BC, kRounded},  // 10^134
    {0xB01AE745B101E9E5u, 0x41BF, kRounded},  // 10^135
    {0xDC21A1171D42645Eu, 0x41C2, kRounded},  // 10^136
    {0x899504AE72497EBBu, 0x41C6, kRounded},  // 10^137
    {0xABFA45DA0EDBDE69u, 0x41C9, kRounded},  // 10^138
    {0xD6F8D7509292D604u, 0x41CC, kRounded},  // 10^139
    {0x865B86925B9BC5C2u, 0x41D0, kRounded},  // 10^140
    {0xA7F26836F282B733u, 0x41D3, kRounded},  // 10^141
    {0xD1EF0244AF236500u, 0x41D6, kRounded},  // 10^142
    {0x8335616AED761F20u, 0x41DA, kRounded},  // 10^143
    {0xA402B9C5A8D3A6E8u, 0x41DD, kRounded},  // 10^144
    {0xCD036837130890A2u, 0x41E0, kRounded},  // 10^145
    {0x802221226BE55A65u, 0x41E4, kRounded},  // 10^146
    {0xA02AA96B06DEB0FEu, 0x41E7, kRounded},  // 10^147
    {0xC83553C5C8965D3Eu, 0x41EA, kRounded},  // 10^148
    {0xFA42A8B73ABBF48Du, 0x41ED, kRounded},  // 10^149
    {0x9C69A97284B578D8u, 0x41F1, kRounded},  // 10^150
    {0xC38413CF25E2D70Eu, 0x41F4, kRounded},  // 10^151
    {0xF46518C2EF5B8CD2u, 0x41F7, kRounded},  // 10^152
    {0x98BF2F79D5993803u, 0x41FB, kRounded},  // 10^153
    {0xBEEEFB584AFF8604u, 0x41FE, kRounded},  // 10^154
    {0xEEAABA2E5DBF6785u, 0x4201, kRounded},  // 10^155
    {0x952AB45CFA97A0B3u, 0x4205, kRounded},  // 10^156
    {0xBA756174393D88E0u, 0x4208, kRounded},  // 10^157
    {0xE912B9D1478CEB18u, 0x420B, kRounded},  // 10^158
    {0x91ABB422CCB812EFu, 0x420F, kRounded},  // 10^159
    {0xB616A12B7FE617ABu, 0x4212, kRounded},  // 10^160
    {0xE39C49765FDF9D96u, 0x4215, kRounded},  // 10^161
    {0x8E41ADE9FBEBC27Du, 0x4219, kRounded},  // 10^162
    {0xB1D219647AE6B31Cu, 0x421C, kRounded},  // 10^163
    {0xDE469FBD99A05FE3u, 0x421F, kRounded},  // 10^164
    {0x8AEC23D680043BEEu, 0x4223, kRounded},  // 10^165
    {0xADA72CCC20054AEAu, 0x4226, kRounded},  // 10^166
    {0xD910F7FF28069DA4u, 0x4229, kRounded},  // 10^167
    {0x87AA9AFF79042287u, 0x422D, kRounded},  // 10^168
    {0xA99541BF57452B28u, 0x4230, kRounded},  // 10^169
    {0xD3FA922F2D1675F3u, 0x4233, kRounded},  // 10^170
    {0x847C9B5D7C2E09B8u, 0x4237, kRounded},  // 10^171
    {0xA59BC234DB398C26u, 0x423A, kRounded},  // 10^172
    {0xCF02B2C21207EF2Fu, 0x423D, kRounded},  // 10^173
    {0x8161AFB94B44F57Du, 0x4241, kRounded},  // 10^174
    {0xA1BA1BA79E1632DCu, 0x4244, kRounded},  // 10^175
    {0xCA28A291859BBF94u, 0x4247, kRounded},  // 10^176
    {0xFCB2CB35E702AF78u, 0x424A, kRounded},  // 10^177
    {0x9DEFBF01B061ADACu, 0x424E, kRounded},  // 10^178
    {0xC56BAEC21C7A1917u, 0x4251, kRounded},  // 10^179
    {0xF6C69A72A3989F5Du, 0x4254, kRounded},  // 10^180
    {0x9A3C2087A63F6399u, 0x4258, kRounded},  // 10^181
    {0xC0CB28A98FCF3C80u, 0x425B, kRounded},  // 10^182
    {0xF0FDF2D3F3C30BA0u, 0x425E, kRounded},  // 10^183
    {0x969EB7C47859E744u, 0x4262, kRounded},  // 10^184
    {0xBC4665B596706115u, 0x4265, kRounded},  // 10^185
    {0xEB57FF22FC0C795Au, 0x4268, kRounded},  // 10^186
    {0x9316FF75DD87CBD8u, 0x426C, kRounded},  // 10^187
    {0xB7DCBF5354E9BECEu, 0x426F, kRounded},  // 10^188
    {0xE5D3EF282A242E82u, 0x4272, kRounded},  // 10^189
    {0x8FA475791A569D11u, 0x4276, kRounded},  // 10^190
    {0xB38D92D760EC4455u, 0x4279, kRounded},  // 10^191
    {0xE070F78D3927556Bu, 0x427C, kRounded},  // 10^192
    {0x8C469AB843B89562u, 0x4280, kRounded},  // 10^193
    {0xAF58416654A6BABBu, 0x4283, kRounded},  // 10^194
    {0xDB2E51BFE9D0696Au, 0x4286, kRounded},  // 10^195
    {0x88FCF317F22241E2u, 0x428A, kRounded},  // 10^196
    {0xAB3C2FDDEEAAD25Au, 0x428D, kRounded},  // 10^197
    {0xD60B3BD56A5586F1u, 0x4290, kRounded},  // 10^198
    {0x85C7056562757457u, 0x4294, kRounded},  // 10^199
    {0xA738C6BEBB12D16Du, 0x4297, kRounded},  // 10^200
    {0xD106F86E69D785C8u, 0x429A, kRounded},  // 10^201
    {0x82A45B450226B39Du, 0x429E, kRounded},  // 10^202
    {0xA34D721642B06084u, 0x42A1, kRounded},  // 10^203
    {0xCC20CE9BD35C78A5u, 0x42A4, kRounded},  // 10^204
    {0xFF290242C83396CFu, 0x42A7, kRounded},  // 10^205
    {0x9F79A169BD203E41u, 0x42AB, kRounded},  // 10^206
    {0xC75809C42C684DD1u, 0x42AE, kRounded},  // 10^207
    {0xF92E0C3537826146u, 0x42B1, kRounded},  // 10^208
    {0x9BBCC7A142B17CCBu, 0x42B5, kRounded},  // 10^209
    {0xC2ABF989935DDBFFu, 0x42B8, kRounded},  // 10^210
    {0xF356F7EBF83552FEu, 0x42BB, kRounded},  // 10^211
    {0x98165AF37B2153DEu, 0x42BF, kRounded},  // 10^212
    {0xBE1BF1B059E9A8D6u, 0x42C2, kRounded},  // 10^213
    {0xEDA2EE1C7064130Du, 0x42C5, kRounded},  // 10^214
    {0x9485D4D1C63E8BE7u, 0x42C9, kRounded},  // 10^215
    {0xB9A74A0637CE2EE1u, 0x42CC, kRounded},  // 10^216
    {0xE8111C87C5C1BA9Au, 0x42CF, kRounded},  // 10^217
    {0x910AB1D4DB9914A0u, 0x42D3, kRounded},  // 10^218
    {0xB54D5E4A127F59C8u, 0x42D6, kRounded},  // 10^219
    {0xE2A0B5DC971F303Au, 0x42D9, kRounded},  // 10^220
    {0x8DA471A9DE737E24u, 0x42DD, kRounded},  // 10^221
    {0xB10D8E1456105DAEu, 0x42E0, kRounded},  // 10^222
    {0xDD50F1996B947518u, 0x42E3, kRounded},  // 10^223
    {0x8A5296FFE33CC930u, 0x42E7, kRounded},  // 10^224
    {0xACE73CBFDC0BFB7Cu, 0x42EA, kRounded},  // 10^225
    {0xD8210BEFD30EFA5Au, 0x42ED, kRounded},  // 10^226
    {0x8714A775E3E95C78u, 0x42F1, kRounded},  // 10^227
    {0xA8D9D1535CE3B396u, 0x42F4, kRounded},  // 10^228
    {0xD31045A8341CA07Cu, 0x42F7, kRounded},  // 10^229
    {0x83EA2B892091E44Eu, 0x42FB, kRounded},  // 10^230
    {0xA4E4B66B68B65D61u, 0x42FE, kRounded},  // 10^231
    {0xCE1DE40642E3F4B9u, 0x4301, kRounded},  // 10^232
    {0x80D2AE83E9CE78F3u, 0x4305, kRounded},  // 10^233
    {0xA1075A24E4421731u, 0x4308, kRounded},  // 10^234
    {0xC94930AE1D529CFDu, 0x430B, kRounded},  // 10^235
    {0xFB9B7CD9A4A7443Du, 0x430E, kRounded},  // 10^236
    {0x9D412E0806E88AA6u, 0x4312, kRounded},  // 10^237
    {0xC491798A08A2AD50u, 0x4315, kRounded},  // 10^238
    {0xF5B5D7EC8ACB58A3u, 0x4318, kRounded},  // 10^239
    {0x9991A6F3D6BF1766u, 0x431C, kRounded},  // 10^240
    {0xBFF610B0CC6EDD3Fu, 0x431F, kRounded},  // 10^241
    {0xEFF394DCFF8A948Fu, 0x4322, kRounded},  // 10^242
    {0x95F83D0A1FB69CD9u, 0x4326, kRounded},  // 10^243
    {0xBB764C4CA7A44410u, 0x4329, kRounded},  // 10^244
    {0xEA53DF5FD18D5513u, 0x432C, kRounded},  // 10^245
    {0x92746B9BE2F8552Du, 0x4330, kRounded},  // 10^246
    {0xB7118682DBB66A77u, 0x4333, kRounded},  // 10^247
    {0xE4D5E82392A40516u, 0x4336, kRounded},  // 10^248
    {0x8F05B1163BA6832Du, 0x433A, kRounded},  // 10^249
    {0xB2C71D5BCA9023F8u, 0x433D, kRounded},  // 10^250
    {0xDF78E4B2BD342CF7u, 0x4340, kRounded},  // 10^251
    {0x8BAB8EEFB6409C1Au, 0x4344, kRounded},  // 10^252
    {0xAE9672ABA3D0C321u, 0x4347, kRounded},  // 10^253
    {0xDA3C0F568CC4F3E9u, 0x434A, kRounded},  // 10^254
    {0x8865899617FB1871u, 0x434E, kRounded},  // 10^255
    {0xAA7EEBFB9DF9DE8Eu, 0x4351, kExact},    // 10^256
    {0xD51EA6FA85785632u, 0x4354, kRounded},  // 10^257
    {0x8533285C936B35DFu, 0x4358, kRounded},  // 10^258
    {0xA67FF273B8460357u, 0x435B, kRounded},  // 10^259
    {0xD01FEF10A657842Cu, 0x435E, kRounded},  // 10^260
    {0x8213F56A67F6B29Cu, 0x4362, kRounded},  // 10^261
    {0xA298F2C501F45F43u, 0x4365, kRounded},  // 10^262
    {0xCB3F2F7642717713u, 0x4368, kRounded},  // 10^263
    {0xFE0EFB53D30DD4D8u, 0x436B, kRounded},  // 10^264
    {0x9EC95D1463E8A507u, 0x436F, kRounded},  // 10^265
    {0xC67BB4597CE2CE49u, 0x4372, kRounded},  // 10^266
    {0xF81AA16FDC1B81DBu, 0x4375, kRounded},  // 10^267
    {0x9B10A4E5E9913129u, 0x4379, kRounded},  // 10^268
    {0xC1D4CE1F63F57D73u, 0x437C, kRounded},  // 10^269
    {0xF24A01A73CF2DCD0u, 0x437F, kRounded},  // 10^270
    {0x976E41088617CA02u, 0x4383, kRounded},  // 10^271
    {0xBD49D14AA79DBC82u, 0x4386, kRounded},  // 10^272
    {0xEC9C459D51852BA3u, 0x4389, kRounded},  // 10^273
    {0x93E1AB8252F33B46u, 0x438D, kRounded},  // 10^274
    {0xB8DA1662E7B00A17u, 0x4390, kRounded},  // 10^275
    {0xE7109BFBA19C0C9Du, 0x4393, kRounded},  // 10^276
    {0x906A617D450187E2u, 0x4397, kRounded},  // 10^277
    {0xB484F9DC9641E9DBu, 0x439A, kRounded},  // 10^278
    {0xE1A63853BBD26452u, 0x439D, kRounded},  // 10^279
    {0x8D07E33455637EB3u, 0x43A1, kRounded},  // 10^280
    {0xB049DC016ABC5E60u, 0x43A4, kRounded},  // 10^281
    {0xDC5C5301C56B75F8u, 0x43A7, kRounded},  // 10^282
    {0x89B9B3E11B6329BBu, 0x43AB, kRounded},  // 10^283
    {0xAC2820D9623BF429u, 0x43AE, kRounded},  // 10^284
    {0xD732290FBACAF133u, 0x43B1, kRounded},  // 10^285
    {0x867F59A9D4BED6C1u, 0x43B5, kRounded},  // 10^286
    {0xA81F301449EE8C70u, 0x43B8, kRounded},  // 10^287
    {0xD226FC195C6A2F8Du, 0x43BB, kRounded},  // 10^288
    {0x83585D8FD9C25DB8u, 0x43BF, kRounded},  // 10^289
    {0xA42E74F3D032F526u, 0x43C2, kRounded},  // 10^290
    {0xCD3A1230C43FB26Fu, 0x43C5, kRounded},  // 10^291
    {0x80444B5E7AA7CF85u, 0x43C9, kRounded},  // 10^292
    {0xA0555E361951C367u, 0x43CC, kRounded},  // 10^293
    {0xC86AB5C39FA63441u, 0x43CF, kRounded},  // 10^294
    {0xFA856334878FC151u, 0x43D2, kRounded},  // 10^295
    {0x9C935E00D4B9D8D2u, 0x43D6, kRounded},  // 10^296
    {0xC3B8358109E84F07u, 0x43D9, kRounded},  // 10^297
    {0xF4A642E14C6262C9u, 0x43DC, kRounded},  // 10^298
    {0x98E7E9CCCFBD7DBEu, 0x43E0, kRounded},  // 10^299
    {0xBF21E44003ACDD2Du, 0x43E3, kRounded},  // 10^300
    {0xEEEA5D5004981478u, 0x43E6, kRounded},  // 10^301
    {0x95527A5202DF0CCBu, 0x43EA, kRounded},  // 10^302
    {0xBAA718E68396CFFEu, 0x43ED, kRounded},  // 10^303
    {0xE950DF20247C83FEu, 0x43F0, kRounded},  // 10^304
    {0x91D28B7416CDD27Eu, 0x43F4, kRounded},  // 10^305
    {0xB6472E511C81471Eu, 0x43F7, kRounded},  // 10^306
    {0xE3D8F9E563A198E6u, 0x43FA, kRounded},  // 10^307
    {0x8E679C2F5E44FF90u, 0x43FE, kRounded},  // 10^308
    {0xB201833B35D63F73u, 0x4401, kRounded},  // 10^309
    {0xDE81E40A034BCF51u, 0x4404, kRounded},  // 10^310
    {0x8B112E86420F6192u, 0x4408, kRounded},  // 10^311
    {0xADD57A27D29339F7u, 0x440B, kRounded},  // 10^312
    {0xD94AD8B1C7380875u, 0x440E, kRounded},  // 10^313
    {0x87CEC76F1C830549u, 0x4412, kRounded},  // 10^314
    {0xA9C2794AE3A3C69Bu, 0x4415, kRounded},  // 10^315
    {0xD433179D9C8CB842u, 0x4418, kRounded},  // 10^316
    {0x849FEEC281D7F329u, 0x441C, kRounded},  // 10^317
    {0xA5C7EA73224DEFF3u, 0x441F, kRounded},  // 10^318
    {0xCF39E50FEAE16BEFu, 0x4422, kRounded},  // 10^319
    {0x81842F29F2CCE376u, 0x4426, kRounded},  // 10^320
    {0xA1E53AF46F801C53u, 0x4429, kRounded},  // 10^321
    {0xCA5E89B18B602368u, 0x442C, kRounded},  // 10^322
    {0xFCF62C1DEE382C42u, 0x442F, kRounded},  // 10^323
    {0x9E19DB92B4E31BA9u, 0x4433, kRounded},  // 10^324
    {0xC5A05277621BE293u, 0x4436, kRounded},  // 10^325
    {0xF70867153AA2DB38u, 0x4439, kRounded},  // 10^326
    {0x9A65406D44A5C903u, 0x443D, kRounded},  // 10^327
    {0xC0FE908895CF3B45u, 0x4440, kRounded},  // 10^328
    {0xF13E34AABB430A15u, 0x4443, kRounded},  // 10^329
    {0x96C6E0EAB509E64Du, 0x4447, kRounded},  // 10^330
    {0xBC789925624C5FE1u, 0x444A, kRounded},  // 10^331
    {0xEB96BF6EBADF77D9u, 0x444D, kRounded},  // 10^332
    {0x933E37A534CBAAE7u, 0x4451, kRounded},  // 10^333
    {0xB80DC58E81FE95A1u, 0x4454, kRounded},  // 10^334
    {0xE61136F2227E3B0Au, 0x4457, kRounded},  // 10^335
    {0x8FCAC257558EE4E6u, 0x445B, kRounded},  // 10^336
    {0xB3BD72ED2AF29E1Fu, 0x445E, kRounded},  // 10^337
    {0xE0ACCFA875AF45A8u, 0x4461, kRounded},  // 10^338
    {0x8C6C01C9498D8B89u, 0x4465, kRounded},  // 10^339
    {0xAF87023B9BF0EE6Au, 0x4468, kRounded},  // 10^340
    {0xDB68C2CA82ED2A05u, 0x446B, kRounded},  // 10^341
    {0x892179BE91D43A44u, 0x446F, kRounded},  // 10^342
    {0xAB69D82E364948D4u, 0x4472, kRounded},  // 10^343
    {0xD6444E39C3DB9B09u, 0x4475, kRounded},  // 10^344
    {0x85EAB0E41A6940E6u, 0x4479, kRounded},  // 10^345
    {0xA7655D1D21039120u, 0x447C, kRounded},  // 10^346
    {0xD13EB46469447567u, 0x447F, kRounded},  // 10^347
    {0x82C730BEC1CAC961u, 0x4483, kRounded},  // 10^348
    {0xA378FCEE723D7BB8u, 0x4486, kRounded},  // 10^349
    {0xCC573C2A0ECCDAA8u, 0x4489, kRounded},  // 10^350
}};

// Entry m: the reciprocal of the significand of kTabulatedPowersOfTen[m],
// computed at compile time from that table.
constexpr std::array<std::uint64_t, kTabulatedPowerLimit + 1> kTabulatedReciprocals = [] {
  std::array<std::uint64_t, kTabulatedPowerLimit + 1> reciprocals{};
  for (std::size_t m = 0; m < reciprocals.size(); ++m) {
    reciprocals[m] = detail::reciprocalOfNormalised(kTabulatedPowersOfTen[m].significand);
  }
  return reciprocals;
}();

ExtendedReal detail::stepwisePowerOfTen(unsigned magnitude) noexcept {
  CONVERTER_PRECONDITION(magnitude <= 4096);
  ExtendedReal power = ExtendedReal::fromInteger(kSmallPowersOfTen[magnitude % 8]);
  magnitude /= 8;
  for (std::size_t k = 0; magnitude != 0; ++k, magnitude /= 2) {
    if ((magnitude & 1) != 0) power = power * kLargePowersOfTen[k];
  }
  return power;
}

ExtendedReal detail::scaleByPowerOfTenGeneral(ExtendedReal x, std::int16_t n) noexcept {
  CONVERTER_PRECONDITION(n >= -kMaxPowerOfTenScale && n <= kMaxPowerOfTenScale);
  constexpr int kLargestStep = 4096;  // the power of kLargePowersOfTen[9] is 8 * 2^9
  int scale = n;
  if (scale > kLargestStep) {
    x = x * kLargePowersOfTen[9];
    scale -= kLargestStep;
  } else if (scale < -kLargestStep) {
    x = x / kLargePowersOfTen[9];
    scale += kLargestStep;
  }
  if (scale == 0) return x;
  const unsigned magnitude = static_cast<unsigned>(scale < 0 ? -scale : scale);
  ExtendedReal power;
  if (magnitude <= kTabulatedPowerLimit) {
    const TabulatedPowerOfTen& entry = kTabulatedPowersOfTen[magnitude];
    power = ExtendedReal::fromBits(entry.signExponent, entry.significand);
    raiseArithmeticFlags(entry.flags);
    if (scale < 0) return divideWithReciprocal(x, power, kTabulatedReciprocals[magnitude]);
  } else {
    power = stepwisePowerOfTen(magnitude);
  }
  return scale > 0 ? x * power : x / power;
}

}  // namespace numtext
