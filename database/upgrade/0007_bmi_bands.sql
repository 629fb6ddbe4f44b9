-- Body-mass-index bands of the coronary and diabetes indices end where the normal and
-- overweight ranges of the reference values end (23.99, 27.99, 31.99): the index is stored with
-- two decimals, and a value such as 23.95, normal to the judgement (below 24.0), fell into the
-- overweight band of the old bounds 23.9, 27.9 and 31.9. A centre's own bands, if changed, are
-- left alone.
update qavo_tzzs_gxb set tzzs_zs = 23.99 where tzzs_zs = 23.9;
update qavo_tzzs_gxb set tzzs_zs = 27.99 where tzzs_zs = 27.9;
update qavo_tzzs_tnb set tzzs_zs = 23.99 where tzzs_zs = 23.9;
update qavo_tzzs_tnb set tzzs_zs = 27.99 where tzzs_zs = 27.9;
update qavo_tzzs_tnb set tzzs_zs = 31.99 where tzzs_zs = 31.9;
