-- Band values of the coronary heart disease, stroke and diabetes indices.
--
-- Age bands (qavo_nl_gxb, qavo_nl_ncz, qavo_nl_tnb): the approximate 10-year risk in percent of
-- an average Chinese adult of that five-year age band and sex, rounded, after the incidence
-- reported by the large Chinese prospective cohorts (China-PAR, the Chinese Multi-provincial
-- Cohort Study) and the national diabetes surveys: stroke is more frequent than coronary heart
-- disease in China, women lag men by about ten years, and diabetes incidence levels off after
-- 70. The first band covers every age up to 24 (and an unknown age); the last goes to 100.
--
-- The peer value printed beside each index is not the base alone but the index of the typical
-- person of the band (upgrade/0008_peer_typical_values.sql, with the sources of its values).
--
-- Point tables (added to 1 and multiplied by the age-band value): the extra relative risk of a
-- band, graded after the Chinese guidelines: blood pressure after the Chinese hypertension
-- guideline (optimal <120/80, normal-high 120-139/80-89, grades 1 to 3 from 140/90, 160/100,
-- 180/110), total cholesterol in whole mmol/L after the Chinese adult dyslipidaemia guideline
-- (desirable <5.2, borderline 5.2-6.2, high >=6.2), body mass index after WS/T 428-2013 (normal
-- 18.5-23.9, overweight 24-27.9, obese >=28). The diabetes BMI points are steeper, as obesity is
-- the strongest modifiable factor of type 2 diabetes. A value of 0 (not measured) falls into
-- the lowest band.

-- Coronary heart disease
insert into qavo_nl_gxb (nianl, nan, nv) values (24, 0.1, 0.05);
insert into qavo_nl_gxb (nianl, nan, nv) values (29, 0.2, 0.1);
insert into qavo_nl_gxb (nianl, nan, nv) values (34, 0.3, 0.15);
insert into qavo_nl_gxb (nianl, nan, nv) values (39, 0.5, 0.25);
insert into qavo_nl_gxb (nianl, nan, nv) values (44, 0.8, 0.4);
insert into qavo_nl_gxb (nianl, nan, nv) values (49, 1.2, 0.6);
insert into qavo_nl_gxb (nianl, nan, nv) values (54, 1.8, 1.0);
insert into qavo_nl_gxb (nianl, nan, nv) values (59, 2.6, 1.5);
insert into qavo_nl_gxb (nianl, nan, nv) values (64, 3.6, 2.3);
insert into qavo_nl_gxb (nianl, nan, nv) values (69, 4.8, 3.3);
insert into qavo_nl_gxb (nianl, nan, nv) values (74, 6.2, 4.5);
insert into qavo_nl_gxb (nianl, nan, nv) values (79, 7.8, 5.9);
insert into qavo_nl_gxb (nianl, nan, nv) values (84, 9.5, 7.4);
insert into qavo_nl_gxb (nianl, nan, nv) values (89, 11.0, 8.8);
insert into qavo_nl_gxb (nianl, nan, nv) values (100, 12.5, 10.0);

-- Stroke
insert into qavo_nl_ncz (nianl, nan, nv) values (24, 0.2, 0.1);
insert into qavo_nl_ncz (nianl, nan, nv) values (29, 0.3, 0.2);
insert into qavo_nl_ncz (nianl, nan, nv) values (34, 0.5, 0.3);
insert into qavo_nl_ncz (nianl, nan, nv) values (39, 0.8, 0.5);
insert into qavo_nl_ncz (nianl, nan, nv) values (44, 1.3, 0.9);
insert into qavo_nl_ncz (nianl, nan, nv) values (49, 2.0, 1.4);
insert into qavo_nl_ncz (nianl, nan, nv) values (54, 3.0, 2.1);
insert into qavo_nl_ncz (nianl, nan, nv) values (59, 4.3, 3.1);
insert into qavo_nl_ncz (nianl, nan, nv) values (64, 6.0, 4.4);
insert into qavo_nl_ncz (nianl, nan, nv) values (69, 8.0, 6.0);
insert into qavo_nl_ncz (nianl, nan, nv) values (74, 10.5, 8.0);
insert into qavo_nl_ncz (nianl, nan, nv) values (79, 13.0, 10.2);
insert into qavo_nl_ncz (nianl, nan, nv) values (84, 15.5, 12.5);
insert into qavo_nl_ncz (nianl, nan, nv) values (89, 18.0, 14.5);
insert into qavo_nl_ncz (nianl, nan, nv) values (100, 20.0, 16.5);

-- Diabetes
insert into qavo_nl_tnb (nianl, nan, nv) values (24, 1.5, 1.2);
insert into qavo_nl_tnb (nianl, nan, nv) values (29, 2.0, 1.6);
insert into qavo_nl_tnb (nianl, nan, nv) values (34, 2.8, 2.2);
insert into qavo_nl_tnb (nianl, nan, nv) values (39, 3.8, 3.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (44, 5.0, 4.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (49, 6.5, 5.5);
insert into qavo_nl_tnb (nianl, nan, nv) values (54, 8.0, 7.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (59, 9.5, 8.8);
insert into qavo_nl_tnb (nianl, nan, nv) values (64, 11.0, 10.5);
insert into qavo_nl_tnb (nianl, nan, nv) values (69, 12.0, 11.5);
insert into qavo_nl_tnb (nianl, nan, nv) values (74, 12.5, 12.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (79, 12.5, 12.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (84, 12.0, 11.5);
insert into qavo_nl_tnb (nianl, nan, nv) values (89, 11.5, 11.0);
insert into qavo_nl_tnb (nianl, nan, nv) values (100, 11.0, 10.5);

-- Systolic pressure (mmHg)
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (119, 0, 0);
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (129, 0.2, 0.25);
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (139, 0.5, 0.6);
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (159, 1.0, 1.2);
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (179, 1.8, 2.0);
insert into qavo_sbp_gxb (sbp_zs, nan, nv) values (800, 2.8, 3.0);

-- Diastolic pressure (mmHg)
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (79, 0, 0);
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (84, 0.1, 0.15);
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (89, 0.3, 0.35);
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (99, 0.6, 0.7);
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (109, 1.0, 1.1);
insert into qavo_dbp_gxb (dbp_zs, nan, nv) values (800, 1.5, 1.6);

-- Total cholesterol (mmol/L, rounded to a whole number)
insert into qavo_tc_gxb (tc_zs, nan, nv) values (4, 0, 0);
insert into qavo_tc_gxb (tc_zs, nan, nv) values (5, 0.2, 0.15);
insert into qavo_tc_gxb (tc_zs, nan, nv) values (6, 0.5, 0.4);
insert into qavo_tc_gxb (tc_zs, nan, nv) values (7, 0.9, 0.8);
insert into qavo_tc_gxb (tc_zs, nan, nv) values (8, 1.4, 1.3);
insert into qavo_tc_gxb (tc_zs, nan, nv) values (100, 2.0, 1.9);

-- Body mass index, coronary heart disease
insert into qavo_tzzs_gxb (tzzs_zs, nan, nv) values (23.9, 0, 0);
insert into qavo_tzzs_gxb (tzzs_zs, nan, nv) values (27.9, 0.3, 0.35);
insert into qavo_tzzs_gxb (tzzs_zs, nan, nv) values (100, 0.6, 0.7);

-- Body mass index, diabetes
insert into qavo_tzzs_tnb (tzzs_zs, nan, nv) values (23.9, 0, 0);
insert into qavo_tzzs_tnb (tzzs_zs, nan, nv) values (27.9, 1.0, 1.2);
insert into qavo_tzzs_tnb (tzzs_zs, nan, nv) values (31.9, 2.0, 2.4);
insert into qavo_tzzs_tnb (tzzs_zs, nan, nv) values (100, 3.0, 3.5);
