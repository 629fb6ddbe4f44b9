-- Normal ranges of the examination values, shown beside the fields of the examination page,
-- used by the examination judgement and printed in the report's tables. Both limits are
-- inclusive and written at the precision the box accepts, so that the first value outside a
-- limit is the first value the grading or the guideline calls abnormal. The administrator can
-- change each one in the program. Sources:
--   tizzs       WS/T 428-2013 成人体重判定: normal 18.5 <= BMI < 24.0; the index is kept with
--               two decimals, so 18.5-23.99.
--   shousy,     the blood-pressure grading the report prints (中国高血压防治指南 2005年修订版):
--   shuzy       normal 90-139 mmHg systolic, 60-90 mmHg diastolic (whole numbers), so that a
--               systolic 140 is graded and judged abnormal alike.
--   zongdgc,    中国血脂管理指南（2023年）: TC < 5.2 (合适水平), TG < 1.7, LDL-C < 3.4, HDL-C
--   ganysz,     low below 1.0 mmol/L; two decimals: TC <= 5.19, TG <= 1.69, LDL-C <= 3.39,
--   dimdzdb,    HDL-C >= 1.00. The lower limits of TC (2.84) and TG (0.56) are the adult
--   gaomdzdb    reference intervals of Chinese clinical laboratories; LDL-C has none.
--   kongfxt,    中国2型糖尿病防治指南（2020年版）: fasting glucose < 6.1, 2-hour glucose < 7.8
--   canhexsxt   mmol/L are normal; one decimal, so 6.0 and 7.7. Below 3.9 mmol/L is
--               hypoglycaemia, the lower limit of both.
--   tanghxhdb   HbA1c 4.0-6.0 %, the reference interval of Chinese clinical laboratories (the
--               diabetes guideline sets 6.5 % as the diagnostic cut-point).
--   xuens       中国高尿酸血症与痛风诊疗指南（2019）: hyperuricaemia above 420 µmol/L; the lower
--               limit 150 is the laboratory reference interval.
--   waist       see 60_reference_waist.sql.
-- duiyz is the display text as the reference window writes it: lower bound, "-", upper bound
-- and unit, the numbers in their shortest form, without blanks.
-- Existing databases keep the values they have; README.md says how to take these.
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_tizzs', 'tizzs', '18.5-23.99', '体重指数', 18.5, 23.99, '');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_shousy', 'shousy', '90-139mmHg', '收缩压', 90, 139, 'mmHg');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_shuzy', 'shuzy', '60-90mmHg', '舒张压', 60, 90, 'mmHg');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_zongdgc', 'zongdgc', '2.84-5.19mmol/L', '总胆固醇', 2.84, 5.19, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_ganysz', 'ganysz', '0.56-1.69mmol/L', '甘油三酯', 0.56, 1.69, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_gaomdzdb', 'gaomdzdb', '1-mmol/L', '高密度脂蛋白', 1.0, null, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_dimdzdb', 'dimdzdb', '-3.39mmol/L', '低密度脂蛋白', null, 3.39, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_kongfxt', 'kongfxt', '3.9-6mmol/L', '空腹血糖', 3.9, 6.0, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_canhexsxt', 'canhexsxt', '3.9-7.7mmol/L', '餐后两小时血糖', 3.9, 7.7, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_tanghxhdb', 'tanghxhdb', '4-6%', '糖化血红蛋白', 4.0, 6.0, '%');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_xuens', 'xuens', '150-420µmol/L', '血尿酸', 150, 420, 'µmol/L');
