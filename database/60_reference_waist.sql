-- Normal waist circumference by sex, used by the examination judgement ("不超标" within the
-- limits, "↑" above). Central obesity in Chinese adults begins at a waist of 90 cm for men and
-- 85 cm for women (WS/T 428-2013, Chinese guideline for the prevention and control of
-- overweight and obesity in adults); the upper limits sit just below those thresholds.
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_yaow', 'yaow_nan', '0-89.9cm', '腰围(男)', 0, 89.9, 'cm');
insert into qavo_sjzd (biaomc, duiykjmc, duiyzd, duiyz, beiz, min_value, max_value, danw) values ('qavo_tgjc', 'Lab_yaow', 'yaow_nv', '0-84.9cm', '腰围(女)', 0, 84.9, 'cm');
