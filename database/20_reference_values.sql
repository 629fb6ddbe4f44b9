-- Normal ranges of the examination values shown beside the fields of the examination page
-- and used by the examination judgement. They are the ranges printed on the paper
-- questionnaire the centres work from (adult reference ranges of Chinese clinical laboratory
-- practice); the administrator can change each one in the program.
-- duiyz is the display text: lower bound, "-", upper bound and unit, without blanks.
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_tizzs', 'tizzs', '18.5-24', '体重指数', 18.5, 24, '');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_shousy', 'shousy', '90-140mmHg', '收缩压', 90, 140, 'mmHg');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_shuzy', 'shuzy', '60-90mmHg', '舒张压', 60, 90, 'mmHg');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_zongdgc', 'zongdgc', '2.84-5.68mmol/L', '总胆固醇', 2.84, 5.68, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_ganysz', 'ganysz', '0.56-1.7mmol/L', '甘油三酯', 0.56, 1.7, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_gaomdzdb', 'gaomdzdb', '1.14-mmol/L', '高密度脂蛋白', 1.14, null, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_dimdzdb', 'dimdzdb', '0-3.1mmol/L', '低密度脂蛋白', 0, 3.1, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_kongfxt', 'kongfxt', '3.9-6.1mmol/L', '空腹血糖', 3.9, 6.1, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_canhexsxt', 'canhexsxt', '4.4-7.8mmol/L', '餐后两小时血糖', 4.4, 7.8, 'mmol/L');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_tanghxhdb', 'tanghxhdb', '3.8-6%', '糖化血红蛋白', 3.8, 6, '%');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_xuens', 'xuens', '150-420µmol/L', '血尿酸', 150, 420, 'µmol/L');
