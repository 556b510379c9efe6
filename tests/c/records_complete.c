/* Every record the callback table names is a complete type once tarnel.h is included: a family
 * header that spelled a record differently would leave the callback's pointer type incomplete
 * and the caller unable to read it. Plain C99. */
#include <tarnel/tarnel.h>

/* Sums sizeof over every record the callback table names. In C, sizeof of an incomplete struct
   type is a compile-time error, so this file builds only if each struct below is fully defined
   once tarnel.h is included. The macro puts struct before each name, so every name must be a
   struct tag and not only a typedef. The cast to int keeps the sum in plain int arithmetic. */
#define COMPLETE(T) (int)sizeof(struct T)

int tarnel_records_are_complete(void);
/* Nothing checks the total. Returning it gives every sizeof a use, so the build itself is the
   test. */
int tarnel_records_are_complete(void) {
  int total = 0;
  /* A record with no full definition stops the build at its own line, and the compiler names the
     record. */
  total += COMPLETE(SystemInfoRecord);
  total += COMPLETE(SysLoginInfo);
  total += COMPLETE(Push90000000Record);
  total += COMPLETE(Push90000001Record);
  total += COMPLETE(Push90000002Record);
  total += COMPLETE(Push90000003Record);
  total += COMPLETE(Push90000004Record);
  total += COMPLETE(Push90000005Record);
  total += COMPLETE(Push90000011Record);
  total += COMPLETE(Push90000012Record);
  total += COMPLETE(Push90000013Record);
  total += COMPLETE(Push90000014Record);
  total += COMPLETE(Push90000021Record);
  total += COMPLETE(Push90000101Record);
  total += COMPLETE(Push91000003Record);
  total += COMPLETE(Push99990001Record);
  total += COMPLETE(SpotBasketRow);
  total += COMPLETE(InstrumentRecord);
  total += COMPLETE(S02InstrumentRecord);
  total += COMPLETE(S03InstrumentRecord);
  total += COMPLETE(CombOrderRecord);
  total += COMPLETE(S02CombOrderRecord);
  total += COMPLETE(FeeParamRecord);
  total += COMPLETE(ReqIdMapRecord);
  total += COMPLETE(S13TwapOrderRecord);
  total += COMPLETE(S13VwapOrderRecord);
  total += COMPLETE(S13IceOrderRecord);
  total += COMPLETE(S13TpovOrderRecord);
  total += COMPLETE(S17TwapOrderRecord);
  total += COMPLETE(S17VwapOrderRecord);
  total += COMPLETE(S17IceOrderRecord);
  total += COMPLETE(S17TpovOrderRecord);
  total += COMPLETE(S22TwapOrderRecord);
  total += COMPLETE(S22VwapOrderRecord);
  total += COMPLETE(S22IceOrderRecord);
  total += COMPLETE(S22TpovOrderRecord);
  total += COMPLETE(S24TwapOrderRecord);
  total += COMPLETE(S30TwapOrderRecord);
  total += COMPLETE(S30VwapOrderRecord);
  total += COMPLETE(S15GridTradeRecord);
  total += COMPLETE(S19GridTradeRecord);
  total += COMPLETE(CondOrderRecord);
  total += COMPLETE(CondOrderLimitRecord);
  total += COMPLETE(S11PosManRecord);
  total += COMPLETE(S26PosManRecord);
  total += COMPLETE(S21AutoDebtRecord);
  total += COMPLETE(S28AutoDebtRecord);
  total += COMPLETE(AcctCommandRecord);
  total += COMPLETE(UserDefineMsgRecord);
  total += COMPLETE(AcctSubmitResult);
  total += COMPLETE(S04TwapOrderRecord);
  total += COMPLETE(S04TpovOrderRecord);
  total += COMPLETE(S05TwapOrderRecord);
  total += COMPLETE(S05VwapOrderRecord);
  total += COMPLETE(S05TpovOrderRecord);
  total += COMPLETE(VolumeRecord);
  total += COMPLETE(MomGridTradeRecord);
  total += COMPLETE(MomTwapRecord);
  total += COMPLETE(MomTwapPlusRecord);
  total += COMPLETE(MomTpovRecord);
  return total;
}
